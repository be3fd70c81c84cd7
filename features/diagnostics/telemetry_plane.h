#pragma once
// The process-wide telemetry plane: structured events of the network,
// decoder, compositor and session paths as JSON lines, and rolling metrics.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace features {

class TelemetryPlane {
public:
    enum class Plane { network, decoder, compositor, session, summary };
    enum class Severity { info, yellow, red };
    using Tags = std::vector<std::pair<std::string, std::string>>;
    using Sink = std::function<void(std::string_view jsonLine)>;

    static TelemetryPlane& shared();

    // Appends {"ts","session","sub","event","sev"[,"val"][,"tags"]} to the
    // sink; yellow and red events also go to the system log.
    void event(Plane plane, std::string_view name, std::optional<double> value,
               Severity severity, const Tags& tags = {});

    // Appends a timed sample to the named rolling metric.
    void recordMetric(std::string_view name, double value);
    std::optional<double> lastMetric(std::string_view name) const;

    // Where the JSON lines go (one line per call, no line feed); none drops them.
    void setSink(Sink sink);
    const std::string& sessionId() const { return sessionId_; }

    static std::string_view name(Plane plane);
    static std::string_view name(Severity severity);

    TelemetryPlane();

private:
    struct Metric {
        std::deque<std::pair<double, double>> samples;  // (unix seconds, value)
        double last = 0;
    };
    static constexpr std::size_t kMaxSamplesPerMetric = 600;

    const std::string sessionId_;
    mutable std::mutex sinkLock_;  // guards sink_
    Sink sink_;
    mutable std::mutex metricsLock_;  // guards metrics_
    std::map<std::string, Metric, std::less<>> metrics_;
};

}  // namespace features
