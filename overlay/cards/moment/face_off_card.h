#pragma once
// The face-off card, standard look: two slanted metal panels slam together
// in the middle of the screen, each with a player (cut-out, name, chance),
// a gold seam and a "VS" badge between them; the leader's panel turns
// gold-edged once the chances have counted up. A pure function of the
// moment, the drawing context and now, run on the frame thread.
#include <optional>

#include "overlay/moments/equity_moments.h"

struct Draw;

namespace FaceOffCard {

// The envelopes of one frame; none before the start or once the exit is over.
struct Timing {
    float slideLeft = 0, slideRight = 0;  // panel x offsets, shake included
    float shake = 0;
    float rise = 0;    // cut-out rise
    float reveal = 0;  // name wipe
    float count = 0;   // chance count-up
    float settle = 0;  // leader's gold edge
    float exit = 0;    // clamp((now − exitAt) / 0.4)
    double valueLeft = 0, valueRight = 0;
    std::optional<int> leader;  // −1 left, +1 right, from the end of the count
    float popLeft = 1, popRight = 1;
    float seam = 0;                      // seam bar height factor
    float badgeSize = 0, badgeAlpha = 0;  // VS badge
};
std::optional<Timing> timing(const EquityMoments::FaceOff& faceOff, double now);

}  // namespace FaceOffCard

void faceOffCard(const EquityMoments::FaceOff& faceOff, const Draw& draw, double now);
