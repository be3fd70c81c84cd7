#include "core/services/core_services_perf_metrics.h"

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

namespace core {
namespace {

std::mutex metricsLock;  // guards pending
PerfMetrics::Sample pending;

}  // namespace

bool PerfMetrics::enabled() {
    static const bool on = [] {
        const char* value = std::getenv("FC_PERF_METRICS");
        return value && std::string_view(value) == "1";
    }();
    return on;
}

void PerfMetrics::increment(const std::string& counter, std::int64_t by) {
    if (!enabled()) return;
    std::lock_guard lock(metricsLock);
    pending.counters[counter] += by;
}

void PerfMetrics::heartbeat(const std::string& name) {
    if (!enabled()) return;
    std::lock_guard lock(metricsLock);
    pending.heartbeats.insert(name);
}

PerfMetrics::Sample PerfMetrics::take() {
    std::lock_guard lock(metricsLock);
    return std::exchange(pending, Sample{});
}

}  // namespace core
