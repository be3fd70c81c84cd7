#pragma once
// The two clocks of the render path: the reference clock (wall time, seconds
// since 1 January 2001 UTC) for what is shown and compared with the backend's
// times, and the steady clock (seconds) for every window and delay.
#include <chrono>

inline constexpr double referenceEpochOffset = 978'307'200.0;  // 1970 to 2001, in seconds

inline double referenceClockNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - referenceEpochOffset;
}

inline double steadyClockSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct RenderClockReading {
    double reference = 0;
    double steady = 0;
    static RenderClockReading now() { return {referenceClockNow(), steadyClockSeconds()}; }
};
