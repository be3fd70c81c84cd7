#pragma once
// The needs card, standard look: the player who needs the river, the outs
// that would win, the winning chance in a badge, and the resolution in place
// (the word turns, the figure rolls to 100, 50 or 0, a stamp slams on and a
// hit lifts the river out of the outs row). A long bar along the lower left
// of the 1920 × 1080 canvas; a pure function of the moment, the drawing
// context and now, run on the frame thread.
#include <optional>
#include <string>

#include "overlay/moments/equity_moments.h"

struct Draw;

namespace NeedsCard {

// Where the bar stands at now: the slide offset added to every x and the
// card's opacity; none while the card is not drawn.
struct Frame {
    float slide = 0;
    float opacity = 1;
};
std::optional<Frame> frame(const EquityMoments::Needs& needs, double now);

// The centre and slot width of out i of n (before the slide).
struct OutSlot {
    float x = 0, y = 0, width = 0;
};
OutSlot outSlot(int i, int n);

// Whether an out is the river card (ten written T or 10, any letter case);
// an empty code matches nothing.
bool matchesRiver(const std::string& out, const std::optional<std::string>& river);

// The figure in the badge at now (0..100), rolling to its target after the resolution.
double figureValue(const EquityMoments::Needs& needs, double now);

}  // namespace NeedsCard

// Draws the needs card for a present needs moment; heartbeat is the moments'
// standard-look pulse (0..1) sampled by the pass.
void needsCard(const EquityMoments::Needs& needs, const Draw& draw, float heartbeat, double now);
