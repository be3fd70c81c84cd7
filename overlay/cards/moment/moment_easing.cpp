#include "overlay/cards/moment/moment_easing.h"

#include <cmath>

std::optional<float> easeInOutWindow(double now, double start, double duration) {
    if (!(start < now && now < start + duration)) return std::nullopt;
    const double t = (now - start) / duration;
    const double v = t < 0.5 ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3) / 2;
    return float(v);
}

namespace MomentCurves {

float clamp01(float x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

float expoOut(float x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return 1 - std::exp2(-10 * x);
}

float backOut(float x, float c) {
    const float d = clamp01(x) - 1;
    return 1 + (c + 1) * d * d * d + c * d * d;
}

float smoothstep(float x) {
    x = clamp01(x);
    return x * x * (3 - 2 * x);
}

float inOutCubic(float x) {
    x = clamp01(x);
    return x < 0.5f ? 4 * x * x * x : 1 - std::pow(2 - 2 * x, 3.0f) / 2;
}

}  // namespace MomentCurves
