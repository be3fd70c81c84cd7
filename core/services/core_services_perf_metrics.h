#pragma once
// Performance counters and heartbeats, gathered only when FC_PERF_METRICS is
// "1". The flush that posts them to the engine comes with the metrics
// service; until then they are only kept.
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace core {

class PerfMetrics {
public:
    static bool enabled();  // FC_PERF_METRICS == "1", read once
    static void increment(const std::string& counter, std::int64_t by = 1);
    static void heartbeat(const std::string& name);

    // What has been gathered since the last take, emptied by the call.
    struct Sample {
        std::map<std::string, std::int64_t> counters;
        std::set<std::string> heartbeats;
    };
    static Sample take();
};

}  // namespace core
