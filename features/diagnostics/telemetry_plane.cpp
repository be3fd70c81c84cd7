#include "features/diagnostics/telemetry_plane.h"

#include <chrono>
#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/diagnostics/system_log.h"

namespace features {
namespace {

double unixSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string makeSessionId() {
    std::random_device device;
    char id[17];
    std::snprintf(id, sizeof id, "%08x%08x", device(), device());
    return id;
}

}  // namespace

TelemetryPlane& TelemetryPlane::shared() {
    static TelemetryPlane plane;
    return plane;
}

TelemetryPlane::TelemetryPlane() : sessionId_(makeSessionId()) {}

std::string_view TelemetryPlane::name(Plane plane) {
    switch (plane) {
        case Plane::network: return "network";
        case Plane::decoder: return "decoder";
        case Plane::compositor: return "compositor";
        case Plane::session: return "session";
        case Plane::summary: return "summary";
    }
    return "unknown";
}

std::string_view TelemetryPlane::name(Severity severity) {
    switch (severity) {
        case Severity::info: return "info";
        case Severity::yellow: return "yellow";
        case Severity::red: return "red";
    }
    return "info";
}

void TelemetryPlane::event(Plane plane, std::string_view eventName,
                           std::optional<double> value, Severity severity, const Tags& tags) {
    nlohmann::ordered_json record;
    record["ts"] = unixSeconds();
    record["session"] = sessionId_;
    record["sub"] = name(plane);
    record["event"] = eventName;
    record["sev"] = name(severity);
    if (value) record["val"] = *value;
    if (!tags.empty()) {
        nlohmann::ordered_json tagObject = nlohmann::ordered_json::object();
        for (const auto& [key, text] : tags) tagObject[key] = text;
        record["tags"] = std::move(tagObject);
    }
    const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    {
        std::lock_guard lock(sinkLock_);
        if (sink_) sink_(line);
    }
    if (severity != Severity::info) {
        char shown[32] = "—";
        if (value) std::snprintf(shown, sizeof shown, "%.3f", *value);
        const std::string message = std::string(severity == Severity::red ? "🔴 " : "🟡 ") +
                                    std::string(name(plane)) + "." + std::string(eventName) +
                                    " val=" + shown;
        platform::systemlog::send(platform::systemlog::Type::info, "com.feltcast.fx", "Telemetry",
                                  message);
    }
}

void TelemetryPlane::recordMetric(std::string_view metricName, double value) {
    std::lock_guard lock(metricsLock_);
    auto it = metrics_.find(metricName);
    if (it == metrics_.end()) it = metrics_.emplace(std::string(metricName), Metric{}).first;
    Metric& metric = it->second;
    metric.samples.emplace_back(unixSeconds(), value);
    if (metric.samples.size() > kMaxSamplesPerMetric) metric.samples.pop_front();
    metric.last = value;
}

std::optional<double> TelemetryPlane::lastMetric(std::string_view metricName) const {
    std::lock_guard lock(metricsLock_);
    const auto it = metrics_.find(metricName);
    if (it == metrics_.end()) return std::nullopt;
    return it->second.last;
}

void TelemetryPlane::setSink(Sink sink) {
    std::lock_guard lock(sinkLock_);
    sink_ = std::move(sink);
}

}  // namespace features
