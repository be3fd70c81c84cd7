#include <gtest/gtest.h>

#include "overlay/animator/animator_state.h"

TEST(SeatReadouts, LayoutRailActionOnAndDefaults) {
    Animator::SeatAnimState s;
    EXPECT_EQ(s.displayedScale, 1);
    EXPECT_EQ(s.repositionTargetScale, 1);
    s.cardLayoutTargets = {{10, 0, 20, 30}};
    EXPECT_EQ(s.cardLayoutRects(5), s.cardLayoutTargets);  // start 0: no move
    s.cardLayoutFrom = {{0, 0, 20, 30}};
    s.cardLayoutStart = 10;
    EXPECT_FLOAT_EQ(s.cardLayoutRects(10.2)[0][0], 5);
    EXPECT_EQ(s.cardLayoutRects(10.4), s.cardLayoutTargets);
    s.cardLayoutFrom.push_back({});
    EXPECT_EQ(s.cardLayoutRects(10.2), s.cardLayoutTargets);

    s.repositionStart = 1;
    s.repositionDuration = 1;
    s.repositionFromY = 0;
    s.repositionTargetY = 100;
    EXPECT_FLOAT_EQ(s.displayedOriginYAt(1.25), 6.25f);
    EXPECT_FLOAT_EQ(s.displayedOriginYAt(1.5), 50);
    EXPECT_FLOAT_EQ(s.displayedOriginYAt(1.75), 93.75f);
    EXPECT_FLOAT_EQ(s.displayedOriginYAt(0.5), 0);
    s.repositionDuration = 0;
    EXPECT_FLOAT_EQ(s.displayedOriginYAt(1), 100);

    s.actionOnTransitionStart = 0;
    s.actionOnTargetTx = 100;
    EXPECT_NEAR(s.actionOnOffsetAt(0.2), 102.9, 0.05);
    EXPECT_NEAR(s.actionOnOffsetAt(0.3), 109.94, 0.05);
    EXPECT_FLOAT_EQ(s.actionOnOffsetAt(0.5), 100);
}

TEST(SeatReadouts, NeedsGlowAndHeldPot) {
    Animator a;
    a.equityMoments.sports = true;
    EquityMoments::Needs n;
    n.seat.seatId = 4;
    n.result = EquityMoments::NeedsResult::hit;
    n.resolvedAt = 40;
    a.equityMoments.needs = n;
    EXPECT_NEAR(*a.needsHitGlow(4, 40.15), 0.5, 1e-5);
    EXPECT_FLOAT_EQ(*a.needsHitGlow(4, 41), 1);
    EXPECT_FALSE(a.needsHitGlow(3, 41));
    a.equityMoments.needs->exitAt = 45;
    EXPECT_NEAR(*a.needsHitGlow(4, 45.15), 0.5, 1e-5);
    EXPECT_FALSE(a.needsHitGlow(4, 45.3));
    a.equityMoments.needs->result = EquityMoments::NeedsResult::brick;
    EXPECT_FALSE(a.needsHitGlow(4, 41));

    a.lastNonZeroPot = 250;
    EXPECT_EQ(a.heldPotValue(false, 10), 10);
    EXPECT_EQ(a.heldPotValue(false, 0), 0);
    EXPECT_EQ(a.heldPotValue(true, 0), 250);
    a.boardBulkFlips[0] = {};
    EXPECT_EQ(a.heldPotValue(false, 0), 250);
}

TEST(SeatEvaluation, TransitionVisibility) {
    Animator a;
    a.handTransition = HandTransitionAnimation{0, HandTransitionAnimation::Direction::toLive, StingerKind::supernova, false};
    EXPECT_FALSE(a.handTransitionVisibility(500, 540, 1920, 1080, 1.0).visible);
    EXPECT_TRUE(a.handTransitionVisibility(500, 540, 1920, 1080, 1.85).visible);
    EXPECT_TRUE(a.handTransitionVisibility(500, 540, 1920, 1080, 4.25).visible);
    // The overlay's own wipe to the break: gone once the edge is 357 points past.
    a.handTransition = HandTransitionAnimation{0, HandTransitionAnimation::Direction::toBreak, std::nullopt, false};
    double vanish = -1;
    for (double t = 0; t < 0.65; t += 0.001)
        if (!a.handTransitionVisibility(500, 540, 1920, 1080, t).visible) {
            vanish = t;
            break;
        }
    ASSERT_GT(vanish, 0);
    EXPECT_NEAR(slideInFrame(vanish, 1920, 1080, 0), 857, 5);
    a.handTransition->demo = true;
    EXPECT_TRUE(a.handTransitionVisibility(500, 540, 1920, 1080, 0.5).visible);
}

TEST(SeatEvaluation, ExitsUnflipsAndDeparted) {
    Animator a;
    auto& s = a.seatRecord(3);
    SeatInfo snap;
    snap.seatId = 3;
    s.lastSeatSnapshot = snap;
    s.seatExit = SlideOutLeftAnimation{10, 0.5, 0, SlideOutDirection::left};
    s.latchedFoldCards = {"As", ""};
    s.holeCardUnflips[0] = CardFlipAnimation{10, 1.0, CardFlipAnimation::Kind::unflip3D};
    s.holeCardUnflips[1] = CardFlipAnimation{10, 1.0, CardFlipAnimation::Kind::unflip3D};
    EXPECT_TRUE(a.seatExitPose(3, 10.2));
    EXPECT_TRUE(a.isSeatLeaving(3, 10.8));  // the exit ended, the cards still turn
    EXPECT_EQ(a.leavingSeatSnapshots(10.8).size(), 1u);
    EXPECT_FALSE(a.isSeatLeaving(3, 11.0));
    EXPECT_TRUE(a.holeCardUnflip(3, 0));
    EXPECT_FALSE(a.holeCardUnflip(3, 1));  // no latched code
    RenderState state;
    EXPECT_EQ(a.departedSeats(state, 10.2).size(), 1u);
    state.seats.push_back(snap);
    EXPECT_TRUE(a.departedSeats(state, 10.2).empty());
    EXPECT_FALSE(a.seatExitPose(99, 10.2));
    EXPECT_EQ(a.seatOriginY(99, 42, 1), 42);
}

TEST(SeatEvaluation, StackCountDuplicatesAndFigures) {
    Animator a;
    auto& s = a.seatRecord(1);
    s.stackCountAnim = ScalarAnimation{1000, 2500, 0, 0.6, 0, AnimationCurve::easeOut};
    const double v = a.displayedStack(1, 2500, 0.1);
    EXPECT_EQ(v, std::round(v));
    EXPECT_EQ(a.displayedStack(1, 2500, 0.1), a.displayedStack(1, 2500, 0.12));  // same 1/24 s step
    EXPECT_EQ(a.displayedStack(1, 2500, 1), 2500);
    a.chipsCarryCents = true;
    s.stackCountAnim = ScalarAnimation{50.5, 60.25, 0, 0.6, 0, AnimationCurve::linear};
    EXPECT_NE(a.displayedStack(1, 60.25, 0.3), std::round(a.displayedStack(1, 60.25, 0.3)));

    RenderState st;
    SeatInfo p2, p5;
    p2.seatId = 5, p2.inHand = true, p2.cards = {"ah", "Kd"};
    p5.seatId = 2, p5.inHand = true, p5.cards = {"AH"};
    st.seats = {p2};
    a.updateDuplicateCardHolders(st);
    EXPECT_EQ(a.duplicateCardFirstHolder("Ah"), 5);
    st.seats = {p2, p5};  // a lower seat reads it later: the first holder stays
    a.updateDuplicateCardHolders(st);
    EXPECT_EQ(a.duplicateCardFirstHolder("ah"), 5);
    st.seats = {p5};
    a.updateDuplicateCardHolders(st);
    EXPECT_EQ(a.duplicateCardFirstHolder("AH"), 2);
    EXPECT_FALSE(a.duplicateCardFirstHolder("KD"));

    EXPECT_EQ(a.allInSeconds(7, 10), 0);
    EXPECT_EQ(a.allInSeconds(7, 10.5), 0.5);
    EXPECT_EQ(a.allInSeconds(7, 12), 0);  // off for more than a second: begins again

    EXPECT_FALSE(a.equitySplitAge(1, true, 5));  // first drawn as a pair: no split seen
    a.equitySplitAge(1, false, 6);
    auto age = a.equitySplitAge(1, true, 6.1);
    ASSERT_TRUE(age);
    EXPECT_NEAR(*age, 0, 1e-12);
    EXPECT_FALSE(a.equitySplitAge(1, true, 7.3));

    a.forcePotHideUntilNextHand = true;
    st.pot = 100;
    EXPECT_FALSE(a.potBarShouldShow(st, 0));
}
