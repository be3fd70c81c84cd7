#pragma once
// The pot bar's entry and exit as the animator runs them.
#include <utility>

struct PotBarTransitionAnimation {
    enum class Kind { entering, exiting };
    double startTime = 0;
    Kind kind = Kind::entering;
    float drop = 0;  // points; 0 takes the fade-and-slide curve

    // (y offset, opacity) at a time.
    static std::pair<float, float> pose(Kind kind, double now, double startTime, float drop);
    static std::pair<float, float> sample(Kind kind, double now, double startTime, float drop) {
        return pose(kind, now, startTime, drop);
    }
    // How long the curve runs for a kind and drop; the descriptor is dropped after it.
    static double duration(Kind kind, float drop);

    friend bool operator==(const PotBarTransitionAnimation&, const PotBarTransitionAnimation&) = default;
};
