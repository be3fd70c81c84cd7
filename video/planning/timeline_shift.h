#pragma once
// The process-wide timeline shift: how many seconds the whole program runs
// behind real time (0...1800), as the backend asks.
namespace video {

double timelineShiftSeconds();
// Clamps to 0...1800 (a value that is not a number gives 0) and logs a change.
void setTimelineShiftSeconds(double seconds);

}  // namespace video
