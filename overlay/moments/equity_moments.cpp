#include "overlay/moments/equity_moments.h"

#include <algorithm>

namespace {
constexpr double kFade = 0.35;
float window(double t, double start, std::optional<double> exitAt) {
    if (t < start) return 0;
    double a = std::min(1.0, (t - start) / kFade);
    if (exitAt && t >= *exitAt) a = std::min(a, std::max(0.0, 1 - (t - *exitAt) / kFade));
    return float(a);
}
}  // namespace

float EquityMoments::highlightAlpha(double t, const EquityMoments& m) {
    float a = 0;
    if (m.needs) a = std::max(a, window(t, m.needs->start, m.needs->exitAt));
    if (m.swing) a = std::max(a, window(t, m.swing->start, m.swing->exitAt));
    return std::clamp(a, 0.0f, 1.0f);
}
