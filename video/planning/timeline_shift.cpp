#include "video/planning/timeline_shift.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "core/services/log.h"

namespace video {
namespace {
std::mutex shiftLock;  // guards shiftSeconds
double shiftSeconds = 0;
}  // namespace

double timelineShiftSeconds() {
    std::lock_guard lock(shiftLock);
    return shiftSeconds;
}

void setTimelineShiftSeconds(double seconds) {
    const double value = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1800.0) : 0.0;
    double previous;
    {
        std::lock_guard lock(shiftLock);
        previous = shiftSeconds;
        shiftSeconds = value;
    }
    if (previous != value) {
        char line[128];
        std::snprintf(line, sizeof line, "⏱ [timeline-shift] shift %.1f s → %.1f s", previous, value);
        Log::write(Log::stream, line, Log::Level::info);
    }
}

}  // namespace video
