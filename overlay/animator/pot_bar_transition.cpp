#include "overlay/animator/pot_bar_transition.h"

#include <algorithm>
#include <cmath>

std::pair<float, float> PotBarTransitionAnimation::pose(Kind kind, double time, double startTime, float drop) {
    const double e = time - startTime;
    if (drop > 0) {
        const double p = std::clamp(e / (kind == Kind::exiting ? 0.3 : 7.0 / 15.0), 0.0, 1.0);
        const double offset = kind == Kind::exiting ? drop * p * p * p : drop * std::pow(1 - p, 3);
        return {float(offset), 1.0f};
    }
    if (kind == Kind::exiting) {
        if (e >= 0.4) return {80.0f, 0.0f};
        const double q = std::max(0.0, e) / 0.4;
        return {float(80 * q * q), float(1 - q * q)};
    }
    if (e <= 0) return {80.0f, 0.0f};
    if (e >= 0.5) return {0.0f, 1.0f};
    const double q = 2 * e - 1;
    const double offset = 80 * (1 - (1 + 2.70158 * q * q * q + 1.70158 * q * q));
    return {float(offset), float(std::min(1.0, 3 * e))};
}

double PotBarTransitionAnimation::duration(Kind kind, float drop) {
    if (drop > 0) return kind == Kind::entering ? 7.0 / 15.0 : 0.3;
    return kind == Kind::entering ? 0.5 : 0.4;
}
