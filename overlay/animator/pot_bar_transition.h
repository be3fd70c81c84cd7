#pragma once
// The pot bar's entry and exit as the animator runs them.
#include <utility>

struct PotBarTransitionAnimation {
    enum class Kind { entering, exiting };
    double startTime = 0;
    Kind kind = Kind::entering;
    float drop = 0;  // points; 0 takes the fade-and-slide curve

    // (offset, opacity) at a time.
    static std::pair<float, float> sample(Kind kind, double time, double startTime, float drop);
    // How long the curve runs for a kind and drop.
    static double duration(Kind kind, float drop);
};
