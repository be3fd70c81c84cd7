#include "selftests/overlay_snapshot/overlay_clock_pin.h"

#include <chrono>
#include <mutex>

#include "platform/dispatch/clock.h"

namespace selftests {

namespace {
std::mutex pinLock;  // guards pinned
std::optional<double> pinned;
}  // namespace

std::optional<double> overlayClockPin() {
    std::lock_guard guard(pinLock);
    return pinned;
}

void setOverlayClockPin(std::optional<double> time) {
    std::lock_guard guard(pinLock);
    pinned = time;
}

double overlayClockNow() {
    if (auto pin = overlayClockPin()) return *pin;
    return std::chrono::duration<double>(platform::dispatch::now().time_since_epoch()).count();
}

}  // namespace selftests
