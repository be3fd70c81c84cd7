#pragma once
// The swing card, standard look: a big jump in one player's chance caused by
// the card just dealt. The player's cut-out beside a bar with the name, a
// green "+" figure counting up to the jump, the card that fell and the new
// chance captioned under it. Lower left of the 1920 × 1080 canvas, moved
// right by the seat rail's clearance; a pure function of its inputs.
#include <array>
#include <optional>

#include "overlay/moments/equity_moments.h"

struct Draw;

namespace SwingCard {

// The envelopes of one frame; none before the start or once the exit is over.
struct Timing {
    float opacity = 1;  // A
    float drop = 0;     // D: the exit sinks the card
    float scale = 1;    // S: the entrance grows the bar about its lower left corner
    float rise = 0;     // R: and lifts it into place
    float lockGlow = 0;
    double figure = 0;  // the "+" figure's value (before clamping to 0..100)
};
std::optional<Timing> timing(const EquityMoments::Swing& swing, double now);

// The design point of the bar's local offset (u right of its left edge,
// v above its bottom line) for a rail clearance.
std::array<float, 2> local(const Timing& t, float clearance, float u, float v);

}  // namespace SwingCard

void swingCard(const EquityMoments::Swing& swing, const Draw& draw, float railClearance, double now);
