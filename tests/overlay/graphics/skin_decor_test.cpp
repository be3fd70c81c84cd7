#include <gtest/gtest.h>

#include "core/model/render_state.h"
#include "overlay/graphics/skin_decor.h"

namespace {
RenderState frame(OverlaySkin skin, const std::string& phase = "flop", double publishedAt = 1) {
    RenderState s;
    s.skin = skin;
    s.handPhase = phase;
    s.publishedAt = publishedAt;
    return s;
}
const OverlaySkin halloween = OverlaySkin::halloween, standard = OverlaySkin::standard;
}  // namespace

TEST(HalloweenDecor, FoldGhostNeedsAFreshAnchor) {
    struct Case {
        std::optional<double> anchorAt;
        bool ghost;
    };
    for (const Case c : {Case{99.5, true}, Case{99.01, true}, Case{99.0, false}, Case{97.0, false}, Case{{}, false}}) {
        HalloweenDecor d(0);
        if (c.anchorAt) d.anchors[3] = {{400, 300}, 1, *c.anchorAt};
        d.noteFold(3, 100);
        EXPECT_EQ(d.foldGhosts.size(), c.ghost ? 1u : 0u) << (c.anchorAt ? *c.anchorAt : -1);
    }
}

TEST(HalloweenDecor, GhostRisesAndDriftsByCanvasAndScale) {
    struct Case {
        bool vertical;
        float anchorX;
        std::array<float, 2> drift;  // before the anchor's scale
    };
    for (const Case c : {Case{false, 1500, {185, -38}}, Case{true, 200, {-165, -46}}, Case{true, 539, {-165, -46}},
                         Case{true, 540, {165, -46}}}) {
        HalloweenDecor d(0);
        d.surfaceIsVertical = c.vertical;
        d.surfaceWidth = 1080;
        d.anchors[4] = {{c.anchorX, 500}, 0.5f, 10};
        d.noteFold(4, 10.2);
        ASSERT_EQ(d.foldGhosts.size(), 1u);
        const auto& g = d.foldGhosts[0];
        EXPECT_EQ(g.seatId, 4);
        EXPECT_DOUBLE_EQ(g.start, 10.2);
        EXPECT_FLOAT_EQ(g.origin[0], c.anchorX);
        EXPECT_FLOAT_EQ(g.origin[1], 495);  // up by 10 x scale
        EXPECT_FLOAT_EQ(g.drift[0], c.drift[0] * 0.5f) << c.anchorX;
        EXPECT_FLOAT_EQ(g.drift[1], c.drift[1] * 0.5f);
        EXPECT_FLOAT_EQ(g.scale, 0.5f);
    }
}

TEST(HalloweenDecor, GhostFlipAndPhaseFollowTheSeatId) {
    struct Case {
        std::int64_t seat;
        bool flipX;
        float phase;
    };
    // 2654435761 mod 628 is 337; twice it wraps past 2^32 (1013904226 mod 628 is 110).
    for (const Case c : {Case{1, true, 3.37f}, Case{2, false, 1.10f}}) {
        HalloweenDecor d(0);
        d.anchors[c.seat] = {{100, 100}, 1, 5};
        d.noteFold(c.seat, 5);
        ASSERT_EQ(d.foldGhosts.size(), 1u);
        EXPECT_EQ(d.foldGhosts[0].flipX, c.flipX);
        EXPECT_NEAR(d.foldGhosts[0].phase, c.phase, 1e-5);
    }
}

TEST(HalloweenDecor, SecondFoldReplacesAndANinthGhostDropsTheOldest) {
    HalloweenDecor d(0);
    for (std::int64_t seat = 1; seat <= 9; ++seat) d.anchors[seat] = {{float(seat * 10), 0}, 1, 1};
    d.noteFold(1, 1.1);
    d.noteFold(1, 1.2);
    ASSERT_EQ(d.foldGhosts.size(), 1u);
    EXPECT_DOUBLE_EQ(d.foldGhosts[0].start, 1.2);

    for (std::int64_t seat = 2; seat <= 8; ++seat) d.noteFold(seat, 1.3);
    ASSERT_EQ(d.foldGhosts.size(), 8u);
    d.noteFold(9, 1.4);
    ASSERT_EQ(d.foldGhosts.size(), 8u);
    EXPECT_EQ(d.foldGhosts.front().seatId, 2);
    EXPECT_EQ(d.foldGhosts.back().seatId, 9);
}

TEST(HalloweenDecor, ArrivalOnlyWhenTheSkinTurnsOnDuringARunningShow) {
    struct Case {
        const char* name;
        std::optional<OverlaySkin> before;  // skin of a first advance at t=10
        double tickGap;
        bool ticksOff;
        double at;  // time of the halloween advance
        bool arrives;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case c : {Case{"switched on, ticks close", standard, 0.016, false, 10.1, true},
                         Case{"started with the skin", {}, 0.016, false, 10.1, false},
                         Case{"already on", halloween, 0.016, false, 10.1, false},
                         Case{"ticks stalled", standard, 3.0, false, 10.1, false},
                         Case{"no second tick yet", standard, inf, false, 10.1, false},
                         Case{"switch on, advance close", standard, inf, true, 12.9, true},
                         Case{"switch on, advance 3 s later", standard, 0.016, true, 13.0, false}}) {
        HalloweenDecor d(0, c.ticksOff);
        d.tickGap = c.tickGap;
        if (c.before) d.advance(frame(*c.before), 10);
        d.advance(frame(halloween), c.at);
        EXPECT_EQ(d.arrivalStart.has_value(), c.arrives) << c.name;
    }
}

TEST(HalloweenDecor, ArrivalNeedsAPublishedStateAndEnds) {
    HalloweenDecor d(0);
    d.tickGap = 0.016;
    d.advance(frame(standard, "flop", 0), 1);  // unpublished: the skin is not remembered
    d.advance(frame(halloween), 1.1);
    EXPECT_FALSE(d.arrivalStart);

    d.advance(frame(standard), 2);
    d.advance(frame(halloween), 2.1);
    ASSERT_TRUE(d.arrivalStart);
    d.advance(frame(halloween, "flop", 0), 4.7);  // unpublished halloween still ages it
    EXPECT_TRUE(d.arrivalStart);
    d.advance(frame(halloween), 4.71);
    EXPECT_FALSE(d.arrivalStart);

    d.advance(frame(standard), 5);
    d.advance(frame(halloween), 5.1);
    ASSERT_TRUE(d.arrivalStart);
    d.advance(frame(standard, "flop", 0), 5.2);  // a standard frame ends it at once
    EXPECT_FALSE(d.arrivalStart);
}

TEST(HalloweenDecor, AmbienceFadesInBetweenHandsAndOutOtherwise) {
    HalloweenDecor d(0);
    d.advance(frame(halloween, "waiting"), 10);
    EXPECT_FLOAT_EQ(d.ambientLevel, 0);  // a first advance has no step
    EXPECT_DOUBLE_EQ(d.ambientStart, 10);
    d.advance(frame(halloween, "idle"), 10.225);
    EXPECT_NEAR(d.ambientLevel, 0.25, 1e-6);
    EXPECT_DOUBLE_EQ(d.ambientStart, 10.225);  // still at zero before this step
    d.advance(frame(halloween, "idle"), 20);  // a stall counts as 0.25 s
    EXPECT_NEAR(d.ambientLevel, 0.25 + 0.25 / 0.9, 1e-6);
    EXPECT_DOUBLE_EQ(d.ambientStart, 10.225);
    d.advance(frame(halloween, "idle"), 20.25);
    d.advance(frame(halloween, "idle"), 20.5);
    EXPECT_FLOAT_EQ(d.ambientLevel, 1);

    d.advance(frame(halloween, "preflop"), 20.675);
    EXPECT_NEAR(d.ambientLevel, 0.5, 1e-5);
    d.advance(frame(standard, "waiting"), 20.85);
    EXPECT_FLOAT_EQ(d.ambientLevel, 0);
    d.advance(frame(halloween, "waiting"), 20.9);
    EXPECT_DOUBLE_EQ(d.ambientStart, 20.9);
}

TEST(HalloweenDecor, GhostsLiveTheirTimeAndTheStandardSkinClearsThem) {
    HalloweenDecor d(0);
    d.anchors[1] = {{0, 0}, 1, 10};
    d.anchors[2] = {{0, 0}, 1, 10};
    d.noteFold(1, 10);
    d.noteFold(2, 10.5);
    d.advance(frame(halloween, "flop"), 11.95);  // live phase: the ghosts stay
    EXPECT_EQ(d.foldGhosts.size(), 2u);
    d.advance(frame(halloween, "flop"), 11.96);
    ASSERT_EQ(d.foldGhosts.size(), 1u);
    EXPECT_EQ(d.foldGhosts[0].seatId, 2);
    d.advance(frame(standard, "flop", 0), 12);
    EXPECT_TRUE(d.foldGhosts.empty());
}

TEST(HalloweenDecor, AnchorsArePrunedOnlyPastTwentyFour) {
    HalloweenDecor d(0);
    for (int seat = 0; seat < 24; ++seat) d.anchors[seat] = {{0, 0}, 1, 1};
    d.advance(frame(halloween), 100);
    EXPECT_EQ(d.anchors.size(), 24u);
    d.anchors[24] = {{0, 0}, 1, 95.5};
    d.anchors[25] = {{0, 0}, 1, 95};
    d.advance(frame(halloween), 100);
    ASSERT_EQ(d.anchors.size(), 1u);
    EXPECT_TRUE(d.anchors.count(24));
}
