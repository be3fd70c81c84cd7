#include "overlay/graphics/equity_badge_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/model/render_state.h"

namespace {

struct Shape {
    float topLeft, topRight, tipLeft, tipRight, yTop, yTip, yBottom, textX;
};

// Indexed by [compact][fourCard][wide].
constexpr Shape kShapes[2][2][2] = {
    {{{385, 455, 373, 467, 15, 39, 63, 420}, {370, 455, 358, 467, 15, 39, 63, 410}},
     {{555, 625, 543, 637, 15, 39, 63, 590}, {540, 625, 528, 637, 15, 39, 63, 580}}},
    {{{395, 455, 386, 464, 20, 39, 58, 422}, {380, 455, 371, 464, 20, 39, 58, 415}},
     {{565, 625, 556, 634, 20, 39, 58, 592}, {550, 625, 541, 634, 20, 39, 58, 585}}},
};

}  // namespace

EquityBadgeGeometry equityBadgeGeometry(bool compact, bool fourCard, double winPercentage, float dx) {
    const bool wide = std::round(winPercentage) > 99;  // std::round goes half away from zero
    const Shape& s = kShapes[compact][fourCard][wide];
    EquityBadgeGeometry g;
    g.points = {{{s.topLeft + dx, s.yTop},
                 {s.topRight + dx, s.yTop},
                 {s.tipRight + dx, s.yTip},
                 {s.topRight + dx, s.yBottom},
                 {s.topLeft + dx, s.yBottom},
                 {s.tipLeft + dx, s.yTip}}};
    g.textX = s.textX + dx;
    g.numFont = compact ? 30 : 36;
    g.pctFont = compact ? 20 : 22;
    return g;
}

EquityMedal equityMedal(int boardIndex, const RenderState& state, long long seatId) {
    if (boardIndex < 0 || size_t(boardIndex) >= state.goldEquitySeatBoards.size()) return EquityMedal::none;
    const auto& gold = state.goldEquitySeatBoards[size_t(boardIndex)];
    if (std::find(gold.begin(), gold.end(), seatId) != gold.end()) return EquityMedal::gold;
    if (size_t(boardIndex) < state.secondEquitySeatBoards.size() &&
        state.secondEquitySeatBoards[size_t(boardIndex)] == seatId)
        return EquityMedal::silver;
    return EquityMedal::none;
}

float secondBadgeSpring(double t) {
    const double a = t - 0.35;
    if (!(a > 0)) return 0;
    if (a >= 0.75) return 1;
    return float(1 - (std::cos(12 * a) - 0.3 * std::sin(12 * a)) * std::exp(-8 * a));
}

float secondBadgeFlash(double t) {
    const double a = t - 0.35;
    if (!(a > 0) || a >= 0.75) return 0;
    if (a < 0.06) return float(a / 0.06);
    const double f = 1 - (a - 0.06) / 0.69;
    return float(f * f);
}
