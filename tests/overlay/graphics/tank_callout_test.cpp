// The TANK callout's clock, entrance and pulse, and where it stands on both
// canvases.
#include <gtest/gtest.h>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"
#include "overlay/graphics/outs_strip_vertical.h"
#include "overlay/graphics/seat_grids.h"
#include "overlay/graphics/tank_callout.h"

namespace {

using namespace OutsStrip;

SeatInfo liveSeat(long long id) {
    SeatInfo s;
    s.seatId = id;
    s.name = "player" + std::to_string(id);
    s.inHand = true;
    s.cards = {"As", "Kd"};
    return s;
}

RenderState table(int seats, std::string mode = "holdem") {
    RenderState state;
    state.handPhase = "turn";
    state.gameMode = std::move(mode);
    for (int i = 1; i <= seats; ++i) state.seats.push_back(liveSeat(i));
    return state;
}

Context canvas(float width, float height) {
    Context ctx;  // no glyphs yet: the word and the clock count 60 units each
    ctx.surfaceSize = {width, height};
    return ctx;
}

TEST(TankCallout, ClockEntranceAndPulse) {
    struct Case {
        double t;
        const char* clock;
        float appear, plainBeat, sportsBeat;
    };
    const Case cases[] = {
        {60, "1:00", 0, 0.75f, 0.8f},
        {60.25, "1:00", 0.75f, 1.0f, 0.25f + 0.55f / 8},
        {60.5, "1:00", 1, 0.75f, 0.25f},
        {61, "1:01", 1, 0.75f, 0.8f},
        {754.75, "12:34", 1, 0.5f, 0.25f},
        {3600, "60:00", 1, 0.75f, 0.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(tankClockText(c.t), c.clock);
        EXPECT_NEAR(tankAppear(c.t), c.appear, 1e-6);
        EXPECT_NEAR(tankBeat(false, c.t), c.plainBeat, 1e-5);
        EXPECT_NEAR(tankBeat(true, c.t), c.sportsBeat, 1e-5);
    }
}

TEST(TankCallout, HorizontalStandsRightOfThePlate) {
    struct Case {
        const char* what;
        const char* mode;
        double elapsed;
        bool hidden;
        float columnX, offset, opacity;
    };
    const Case cases[] = {
        {"coming in", "holdem", 60.25, false, 482, -24 * 0.25f, 0.75f},
        {"in", "holdem", 61, false, 482, 0, 1},
        {"Omaha plate", "plo", 61, false, 652, 0, 1},
        {"seats hidden for the card cameras", "holdem", 61, true, 482, -480, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto state = table(3, c.mode);
        Animator animator;
        if (c.hidden) animator.cardCamHideTarget = true;
        const auto callout = placeTankCallout(state, canvas(1920, 1080), 2, animator, c.elapsed, 1000);
        ASSERT_TRUE(callout);
        const auto rail = seatRowLayout(3, 1920, 1080, 0, 0, 0);
        const float Z = rail.scale;
        EXPECT_FLOAT_EQ(callout->scale, Z);
        EXPECT_NEAR(callout->x, 8 + Z * (c.columnX + c.offset), 1e-3);
        EXPECT_NEAR(callout->y, 4 + rail.rowHeight + rail.rowGap + 15 * Z, 1e-3);
        EXPECT_NEAR(callout->opacity, c.opacity, 1e-6);
        EXPECT_FALSE(callout->name);  // the plate already shows it
        EXPECT_FLOAT_EQ(callout->width, 61 + 60 + 60);
        EXPECT_NEAR(callout->barAlpha, tankBeat(false, c.elapsed) * c.opacity, 1e-6);
    }
    // A seat that is not on the rail gets no callout.
    auto state = table(3);
    state.seats[1].inHand = false;
    EXPECT_FALSE(placeTankCallout(state, canvas(1920, 1080), 2, Animator{}, 61, 1000));
    EXPECT_FALSE(placeTankCallout(table(3), canvas(1920, 1080), 9, Animator{}, 61, 1000));
}

TEST(TankCallout, VerticalCentredAboveTheGridAndBelowTheLimit) {
    struct Case {
        const char* what;
        int seats;
        const char* mode;
        double elapsed;
        bool atLimit;
    };
    const Case cases[] = {
        {"two seats, in", 2, "holdem", 61, false},
        {"two seats, sinking in", 2, "holdem", 60.25, false},
        {"nine Omaha seats push it up to the limit", 9, "plo", 61, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto state = table(c.seats, c.mode);
        const auto ctx = canvas(1080, 1920);
        const auto callout = placeTankCallout(state, ctx, 1, Animator{}, c.elapsed, 1000);
        ASSERT_TRUE(callout);
        const float S = 1.3f, appear = tankAppear(c.elapsed);
        const auto grid = momentColumnsLayout(c.seats, c.mode, 0);
        const float bottom = grid.top - 5 * grid.scale;
        const float limit = outsStripTopLimit(state, bottom, 1080, 1920);
        EXPECT_FLOAT_EQ(callout->scale, S);
        EXPECT_EQ(callout->name, "player1");
        EXPECT_FLOAT_EQ(callout->x * 2 + callout->width * S, 1080);
        const float above = (bottom - 26) - 48 * S;
        EXPECT_EQ(above < limit, c.atLimit);
        EXPECT_NEAR(callout->y, std::max(limit, above) + 20 * (1 - appear), 1e-3);
    }
    // A seat that is not live gets no callout.
    auto state = table(2);
    state.seats[0].cards.clear();
    EXPECT_FALSE(placeTankCallout(state, canvas(1080, 1920), 1, Animator{}, 61, 1000));
}

}  // namespace
