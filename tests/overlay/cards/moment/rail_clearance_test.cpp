#include "overlay/cards/moment/rail_clearance.h"

#include <gtest/gtest.h>

#include "core/model/render_state.h"
#include "overlay/graphics/draw.h"

namespace {

SeatInfo withCards() {
    SeatInfo s;
    s.inHand = true;
    s.cards = {"As", "Kd"};
    return s;
}

SeatInfo onlyPosted() {
    SeatInfo s;
    s.inHand = true;
    s.handIsLive = true;
    s.lastAction = "POST BLIND 2";
    return s;
}

}  // namespace

TEST(PortraitCardRegion, BetweenTheTopElementsAndTheRail) {
    struct Case {
        const char* name;
        int railSeats;
        bool runTwice, logo;
        float top, bottom;
    } cases[] = {
        // No seat on the rail: laid out for one (rail line 610, less 5 units of room).
        {"no rail seat", 0, false, false, 133, 587},
        {"six seats: the region keeps its least height", 6, false, false, 133, 185},
        // One row of two seats ends at 830 (line 610); the lead takes 25 units more room above it.
        {"a hand run twice keeps more room above the rail", 2, true, false, 133, 567},
        {"a channel logo above the rail pushes the top down", 1, false, true, 233, 587},
    };
    // The same region, in design units, on a full-size and a half-size portrait surface.
    for (float k : {1.0f, 0.5f}) {
        Draw d;
        d.size = {1080 * k, 1920 * k};
        d.s = k;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(k));
            RenderState state;
            state.seats.push_back(onlyPosted());  // a forced bet alone stays off the rail
            for (int i = 0; i < c.railSeats; ++i) state.seats.push_back(withCards());
            if (c.runTwice) state.seats.back().winPercentageBoards = std::vector<double>{30, 70};
            state.channelLogoEnabled = c.logo;
            const auto region = portraitCardRegion(state, d);
            EXPECT_FLOAT_EQ(region.left, 24);
            EXPECT_FLOAT_EQ(region.right, 1056);
            EXPECT_NEAR(region.top, c.top, 1e-3);
            EXPECT_NEAR(region.bottom, c.bottom, 1e-3);
        }
    }
}
