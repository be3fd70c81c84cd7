#pragma once
// The run-it-twice tag's timeline: the call on show, the one before it, and
// when the tag entered, changed and began to leave.
#include <optional>

#include "overlay/animator/run_it_twice_call.h"

struct RunItTwiceTagTimeline {
    RunItTwiceCall shown;
    RunItTwiceCall previous;
    double enterAt = 0;
    std::optional<double> changeAt;
    std::optional<double> exitAt;
};
