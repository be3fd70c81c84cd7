// When the tank and outs pass draws the TANK callout and the outs strips, and
// a landscape table drawn through the real renderer showing both.
#include <gtest/gtest.h>

#include <functional>

#include "overlay/animator/animator_state.h"
#include "overlay/graphics/outs_strip_horizontal.h"
#include "overlay/graphics/tank_callout.h"
#include "overlay/renderer/tank_outs_pass.h"
#include "tests/overlay/board/board_render_fixture.h"
#include "tests/overlay/renderer/frame_tick_fixture.h"
#include "tests/overlay/renderer/overlay_gpu_fixture.h"

namespace {

using overlay::renderer::planTankAndOuts;

TEST(TankOutsPass, Decisions) {
    struct Case {
        const char* what;
        std::function<void(RenderState&, Animator&)> setup;
        bool atlas;
        float width, height;
        bool tank, outs, vertical, sports;
    };
    const double t = 500;
    auto thinking = [t](double seconds) {
        return [t, seconds](RenderState&, Animator& a) {
            a.tankKey = Animator::TankKey{3, 7, 3};
            a.tankSince = t - seconds;
        };
    };
    auto stripOnAir = [t](RenderState&, Animator& a) {
        a.outsTimeline.current[3].entry.seat.seatId = 3;
        a.outsTimeline.current[3].shownAt = t - 1;
    };
    auto both = [&](RenderState& s, Animator& a) {
        thinking(75)(s, a);
        stripOnAir(s, a);
    };
    auto sports = [&](RenderState& s, Animator& a) {
        both(s, a);
        s.sportsMode = true;
    };
    const Case cases[] = {
        {"nothing going on", [](RenderState&, Animator&) {}, true, 1920, 1080, false, false, false, false},
        {"59.9 s on the decision", thinking(59.9), true, 1920, 1080, false, false, false, false},
        {"a minute on the decision", thinking(60), true, 1920, 1080, true, false, false, false},
        {"a strip on air", stripOnAir, true, 1920, 1080, false, true, false, false},
        {"a strip still to come",
         [t](RenderState&, Animator& a) { a.outsTimeline.current[3].shownAt = t + 0.2; }, true, 1920, 1080, false,
         false, false, false},
        {"no card atlas", both, false, 1920, 1080, false, false, false, false},
        {"card-camera seats hidden",
         [&](RenderState& s, Animator& a) {
             both(s, a);
             a.cardCamHideTarget = true;
         },
         true, 1920, 1080, false, false, false, false},
        {"card-camera seats on their way out",
         [&](RenderState& s, Animator& a) {
             both(s, a);
             a.cardCamHideTarget = true;
             a.cardCamHideStart = t - 0.2;
         },
         true, 1920, 1080, true, true, false, false},
        {"portrait surface", both, true, 1080, 1920, true, true, true, false},
        {"square surface", both, true, 1080, 1080, true, true, false, false},
        {"sports look, landscape", sports, true, 1920, 1080, true, true, false, true},
        {"sports look, portrait", sports, true, 1080, 1920, true, true, true, false},
        {"sports look, square", sports, true, 1080, 1080, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RenderState state;
        Animator animator;
        c.setup(state, animator);
        const auto plan = planTankAndOuts(state, animator, c.atlas, c.width, c.height, t);
        EXPECT_EQ(plan.tankSeat.has_value(), c.tank);
        if (c.tank) {
            EXPECT_EQ(*plan.tankSeat, 3);
            EXPECT_DOUBLE_EQ(plan.thinking, t - animator.tankSince);
        }
        EXPECT_EQ(plan.outs, c.outs);
        if (c.tank || c.outs) {
            EXPECT_EQ(plan.vertical, c.vertical);
            EXPECT_EQ(plan.sportsLook, c.sports);
        }
    }
}

TEST(TankOutsPass, TankBadgeAndOutsStripDrawnThroughTheRenderer) {
    FRAME_TEST_RENDERER(p);
    p->renderer->cardAtlas = board_test::flatAtlas(p->renderer->context->device);
    ASSERT_TRUE(p->renderer->cardAtlas);
    RenderState state;
    state.publishedAt = 50;
    state.gameMode = "holdem";
    state.handPhase = "flop";
    state.handNumber = 12;
    state.pot = 4200;
    state.board = {"Ah", "Kd", "7c", "", ""};
    state.seats = {frame_test::seat(1, "ANNA", 9000, {"Qs", "Qd"}),
                   frame_test::seat(2, "BENEDIKT", 12000, {"Jh", "Th"}),
                   frame_test::seat(3, "CHIARA", 7000, {"9c", "9d"})};
    state.actionOnSeat = 2;
    OutsPayload outs;
    outs.street = "flop";
    outs.seats.push_back({3, {"9h", "9s"}, {}});
    state.outs = outs;
    p->surface(state);
    p->tickAt(2000);    // intake: the decision's clock starts, the strip is queued
    p->settleAt(2075);  // 75 s on the decision
    auto image = overlay_test::readSurface(*p->renderer->context->presentPixelBuffer);
    overlay_test::savePng(image, "tank_outs_pass_landscape.png");

    // Where the renderer's own animator puts them.
    const Animator& animator = *p->renderer->animator;
    ASSERT_TRUE(animator.tankKey);
    EXPECT_EQ(animator.tankKey->seat, 2);
    OutsStrip::Context ctx;
    ctx.surfaceSize = {1920, 1080};
    ctx.textRenderer = p->renderer->textRenderer;
    const auto callout = OutsStrip::placeTankCallout(state, ctx, 2, animator, 2075 - animator.tankSince, 2075);
    ASSERT_TRUE(callout);
    EXPECT_FLOAT_EQ(callout->opacity, 1);
    OutsTimeline timeline = animator.outsTimeline;
    const auto strips = OutsStrip::placeOutsStripsHorizontal(state, ctx, timeline, animator, 2075);
    ASSERT_EQ(strips.size(), 1u);

    auto count = [&](int x0, int y0, int x1, int y1, auto test) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
                n += test(overlay_test::pixel(image, x, y));
        return n;
    };
    // The tank bar: strongly red pixels along the callout's left edge.
    const float s = callout->scale;
    const auto red = [](std::array<uint8_t, 4> px) { return px[2] > 120 && px[2] > px[1] * 2 && px[2] > px[0] * 2; };
    EXPECT_GT(count(int(callout->x), int(callout->y), int(callout->x + 24 * s), int(callout->y + 48 * s), red), 40);
    // The head's white clock and gold word inside the callout.
    const auto white = [](std::array<uint8_t, 4> px) { return px[0] > 200 && px[1] > 200 && px[2] > 200; };
    EXPECT_GT(count(int(callout->x), int(callout->y), int(callout->x + callout->width * s),
                    int(callout->y + 48 * s), white),
              30);
    // The strip beside seat 3: covered with its head and two card faces.
    const auto& strip = strips[0];
    const int x0 = int(strip.topLeft[0]), y0 = int(strip.topLeft[1]);
    const int x1 = int(strip.topLeft[0] + strip.size[0]), y1 = int(strip.topLeft[1] + strip.size[1]);
    const auto opaque = [](std::array<uint8_t, 4> px) { return px[3] > 200; };
    EXPECT_GT(count(x0, y0, x1, y1, opaque), (x1 - x0) * (y1 - y0) / 2);
    for (const char* code : {"9h", "9s"}) {
        const auto want = board_test::cardColour(code);
        const auto face = [&](std::array<uint8_t, 4> px) {
            return std::abs(px[0] - want[0]) < 8 && std::abs(px[1] - want[1]) < 8 && std::abs(px[2] - want[2]) < 8;
        };
        EXPECT_GT(count(x0, y0, x1, y1, face), 400) << code;
    }
    // Nothing between the callout and the strip's rows right of the rail, above the board.
    EXPECT_EQ(count(900, 0, 1920, 600, opaque), 0);

    // The sports look: the head's two styled plates, and no tank bar.
    state.sportsMode = true;
    state.publishedAt = 60;
    p->surface(state);
    p->settleAt(2080);
    image = overlay_test::readSurface(*p->renderer->context->presentPixelBuffer);
    overlay_test::savePng(image, "tank_outs_pass_landscape_sports.png");
    ctx.sports = Draw{};
    ctx.sports->text = p->renderer->textRenderer;
    const auto sports = OutsStrip::placeTankCallout(state, ctx, 2, animator, 2080 - animator.tankSince, 2080);
    ASSERT_TRUE(sports);
    const float right = sports->x + sports->width * sports->scale;
    const int cx0 = int(sports->x + sports->width * sports->scale / 2), cx1 = int(right);
    const int cy0 = int(sports->y), cy1 = int(sports->y + 48 * sports->scale);
    EXPECT_GT(count(cx0, cy0, cx1, cy1, opaque), (cx1 - cx0) * (cy1 - cy0) / 2);
    EXPECT_EQ(count(int(sports->x), cy0, cx1, cy1, red), 0);
}

}  // namespace
