#pragma once
// The overlay clock: absolute seconds on the dispatch layer's clock, unless
// the overlay snapshot harness has pinned it to step its scenarios frame by
// frame. The overlay and the GPU compositor read it as "now".
#include <optional>

namespace selftests {

// The pinned time, if any. Any thread.
std::optional<double> overlayClockPin();
// Pins the clock (the harness steps it by the frame interval); none clears it.
void setOverlayClockPin(std::optional<double> time);

// The pinned time while set, else the real absolute time.
double overlayClockNow();

}  // namespace selftests
