#pragma once
// The overlay animator's per-frame state as the graphics read it while they
// draw. The animator advances it once per tick before the renderer draws.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "overlay/animator/pot_bar_transition.h"
#include "overlay/moments/equity_moments.h"

struct RenderState;

struct Animator {
    struct SeatAnimState {
        // The running seat animation (entrance, exit, flips), if any.
        std::optional<double> startTime;
        double duration = 0;
    };

    EquityMoments equityMoments;
    std::map<long long, SeatAnimState> seatAnims;
    std::optional<PotBarTransitionAnimation> potBarTransition;
    bool forcePotHideUntilNextHand = false;
    bool boardBulkFlips = false;  // a bulk board flip is running
    std::vector<std::string> latchedBoardForBulk;
    float sportsShelfAlpha = 0;
    float sportsShelfLeft = 0;
    float sportsShelfSlope = 0;
    float sportsBoardDy = 0;

    // Whether the pot bar belongs on screen now.
    bool potBarShouldShow(const RenderState& state, double time) const;
};
