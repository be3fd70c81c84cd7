#pragma once
// The sports seat card's equity badge: a hexagon at the card's top right with
// the figure and a smaller "%", in one of eight fixed shapes (full or compact,
// two- or four-card card, up to 99 or a three-digit 100), the gold and silver
// medal of a seat per board, and the spring and flash of a second badge's
// entrance. The animator compares geometries to know when to tween one into
// another. Card units as in sports_seat_card.h; pure values and functions.
#include <array>
#include <cstdint>

struct RenderState;

struct EquityBadgeGeometry {
    // Clockwise from the top-left: top-left, top-right, right tip,
    // bottom-right, bottom-left, left tip.
    std::array<std::array<float, 2>, 6> points{};
    float textX = 0;
    float numFont = 0;
    float pctFont = 0;

    // Member by member as floats (a NaN never equals anything).
    friend bool operator==(const EquityBadgeGeometry&, const EquityBadgeGeometry&) = default;
};

// The shape for the flags and the figure (rounded half away from zero; above
// 99 takes the wider shape), moved right by dx.
EquityBadgeGeometry equityBadgeGeometry(bool compact, bool fourCard, double winPercentage, float dx);

enum class EquityMedal : std::uint8_t { gold = 0, silver = 1, none = 2 };
EquityMedal equityMedal(int boardIndex, const RenderState& state, long long seatId);

// The second badge's scale-in (overshooting, settled at 1 from 1.1 s) and its
// flash (peak 1 at 0.41 s), by seconds since it was shown.
float secondBadgeSpring(double seconds);
float secondBadgeFlash(double seconds);
