#pragma once
// The clock behind every delay and timer of the dispatch layer. It is the
// steady clock, except in tests that switch it to manual time and advance it
// by hand so time-outs run without waiting.
#include <chrono>

namespace platform::dispatch {

using Clock = std::chrono::steady_clock;
using Duration = Clock::duration;
using TimePoint = Clock::time_point;

TimePoint now();

namespace testing {
// From this call on, now() stands still until advanced. Process-wide; for tests.
void useManualTime();
// Moves manual time forward and lets every delay and timer that fell due run.
void advance(Duration by);
bool isManualTime();
// Back to the steady clock; delays that fell due meanwhile run at once.
void useRealTime();
}  // namespace testing

}  // namespace platform::dispatch
