#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "overlay/animator/animator_state.h"

namespace {
StatsCardShow show(std::string card, double showAt, bool manual = false) {
    StatsCardShow s;
    s.card = std::move(card);
    s.showAt = showAt;
    s.manual = manual;
    s.lead = 0.1f;
    return s;
}
}  // namespace

TEST(FrameFinish, PotCountsUpInSteps) {
    for (bool cents : {false, true}) {
        Animator a;
        const double target = cents ? 250.5 : 250;
        a.potAnim = ScalarAnimation{100, target, 10, 0.6, 0, AnimationCurve::linear};
        std::set<double> shown;
        double last = 0;
        for (double now = 10; now < 10.7; now += 1.0 / 120) {  // a 120 Hz display
            RenderState s;
            s.pot = target;  // the frame's own figure, shown once the count-up is over
            a.applyCountsAndPrune(s, now);
            if (!cents) {
                EXPECT_EQ(s.pot, std::round(s.pot)) << now;
            }
            EXPECT_GE(s.pot, last);
            last = s.pot;
            shown.insert(s.pot);
        }
        EXPECT_EQ(last, cents ? 250.5 : 250);
        EXPECT_LE(shown.size(), 0.6 * 24 + 2);  // 24 figures a second
        EXPECT_FALSE(a.potAnim);
    }
    // With cents in the blinds the figures keep them.
    Animator c;
    c.chipsCarryCents = true;
    c.potAnim = ScalarAnimation{100, 250, 0, 1, 0, AnimationCurve::linear};
    RenderState s;
    c.applyCountsAndPrune(s, 0.5 + 1e-9);
    EXPECT_DOUBLE_EQ(s.pot, 175);
    c.applyCountsAndPrune(s, 0.52);  // still the same 1/24 s step
    EXPECT_DOUBLE_EQ(s.pot, 175);
}

TEST(FrameFinish, PrunesFinishedAnimationsAndDepartedSeats) {
    Animator a;
    auto& gone = a.seatRecord(7);
    gone.lastVisible = false;
    gone.seatExit = SlideOutLeftAnimation{10, 0.5, 0.1, SlideOutDirection::left};
    auto& seated = a.seatRecord(3);
    seated.lastVisible = false;
    seated.winPctAnim = ScalarAnimation{20, 60, 10, 1, 0, AnimationCurve::linear};
    seated.stackFlashStart = 9;
    seated.payoutDeltaValue = 5;
    seated.payoutDeltaStart = 4;
    seated.repositionStart = 10;
    seated.repositionDuration = 0.4;
    seated.repositionTargetY = 300;
    a.boardCardFlips[0] = CardFlipAnimation{10, 0.4, CardFlipAnimation::Kind::popIn};
    a.boardBulkFlips[4] = BoardBulkFlipAnimation{10, 4, 0.5, BoardBulkFlipAnimation::Direction::flopFirst};
    a.latchedBoardForBulk = {"AS"};
    a.lastNonZeroPot = 80;

    RenderState s;
    SeatInfo three;
    three.seatId = 3;
    s.seats = {three};
    a.applyCountsAndPrune(s, 10.55);  // exit (0.1 + 0.5) not over yet
    EXPECT_TRUE(a.seatAnims.count(7));
    EXPECT_NEAR(s.seats[0].winPercentage, 20 + 40 * (13.0 / 24), 1e-9);
    EXPECT_FALSE(a.seatAnims.at(3).stackFlashStart);
    EXPECT_FALSE(a.seatAnims.at(3).payoutDeltaValue);
    EXPECT_FALSE(a.seatAnims.at(3).repositionStart);
    EXPECT_EQ(a.seatAnims.at(3).displayedOriginY, 300);
    EXPECT_TRUE(a.boardBulkFlips.count(4));  // slot 4 waits 0.64 s before it turns
    EXPECT_TRUE(a.boardCardFlips.empty());

    a.applyCountsAndPrune(s, 11.2);
    EXPECT_FALSE(a.seatAnims.count(7));
    EXPECT_TRUE(a.seatAnims.count(3));  // still in the state
    EXPECT_EQ(s.seats[0].winPercentage, 60);
    EXPECT_FALSE(a.seatAnims.at(3).winPctAnim);
    EXPECT_TRUE(a.boardBulkFlips.empty());
    EXPECT_TRUE(a.latchedBoardForBulk.empty());
    EXPECT_EQ(a.lastNonZeroPot, 0);
}

TEST(FrameFinish, StatsCardDraws) {
    Animator a;
    a.statsCardShows = {show("entering", 10), show("pending", 12), show("leaving", 5), show("never", 11),
                        show("held", 5)};
    a.statsCardShows[2].exitStartedAt = 10;
    a.statsCardShows[2].exitDuration = 0.3;
    a.statsCardShows[3].exitStartedAt = 10.5;  // sent away before it appeared
    a.statsCardShows[3].exitDuration = 0;
    a.statsCardShows[4].exitStartedAt = 11;  // a zero-length exit waiting for a stinger's cut
    a.statsCardShows[4].exitDuration = 0;
    a.statsCardShows[0].slotWas = 1;
    a.statsCardShows[0].groupChangedAt = 10.05;

    const auto draws = a.statsCardDraws(10.15);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].card, "entering");
    const double p = 1 - std::pow(1 - 0.15 / 0.4, 2);
    EXPECT_NEAR(draws[0].opacity, p, 1e-6);
    EXPECT_NEAR(draws[0].translateX, 60 * (1 - p), 1e-4);
    EXPECT_NEAR(draws[0].moveT, 1 - std::pow(1 - 0.1 / 0.3, 2), 1e-6);
    EXPECT_FLOAT_EQ(draws[0].lead, 0.1f);
    EXPECT_EQ(draws[1].card, "leaving");
    EXPECT_TRUE(draws[1].exiting);
    EXPECT_NEAR(draws[1].opacity, 0.25, 1e-6);  // r = 0.5, squared
    EXPECT_EQ(draws[2].card, "held");
    EXPECT_FLOAT_EQ(draws[2].opacity, 1);
    EXPECT_FLOAT_EQ(draws[2].moveT, 1);
    EXPECT_TRUE(a.statsCardDraws(11).size() == 1);  // only the entering card is left on screen
}

TEST(FrameFinish, PopupAndBreakScreens) {
    Animator a;
    RenderState s;
    s.showVpip = true;
    EXPECT_TRUE(a.isStatsPopupVisible(s, 1));
    a.statsCardShows = {show("vpip", 0.5, true)};
    EXPECT_FALSE(a.isStatsPopupVisible(s, 1));  // an operator card hides the popup
    EXPECT_TRUE(a.isManualStatsCardOnAir(1));
    a.statsCardShows.clear();
    a.finalResults.nightOver = true;
    EXPECT_FALSE(a.isStatsPopupVisible(s, 1));
    a.finalResults.nightOver = false;
    s.showVpip = false;
    a.statsPopupTransition = StatsPopupTransitionAnimation{1, StatsPopupTransitionAnimation::Kind::exiting};
    EXPECT_TRUE(a.isStatsPopupVisible(s, 1.3));
    EXPECT_FALSE(a.isStatsPopupVisible(s, 1.45));
    EXPECT_FALSE(a.statsPopupPose(1.45));

    a.highlightsShownAt = 2;
    EXPECT_NEAR(*a.highlightsOpacity(2.175), 0.5, 1e-6);
    EXPECT_TRUE(a.isBreakGraphicsUp(50));
    a.highlightsShownAt.reset();
    a.highlightsHiddenAt = 3;
    EXPECT_NEAR(*a.highlightsOpacity(3.15), 0.5, 1e-6);
    EXPECT_FALSE(a.highlightsOpacity(3.35));
    EXPECT_TRUE(a.isBreakGraphicsUp(3.8));
    EXPECT_FALSE(a.isBreakGraphicsUp(3.95));
    a.startingSoonHiddenAt = 4;
    EXPECT_NEAR(*a.startingSoonOpacity(4.3), 0.5, 1e-6);
    EXPECT_FALSE(a.startingSoonOpacity(4.65));
    a.endNightHiddenAt = 5;
    EXPECT_TRUE(a.isEndNightUp(5.6));
    EXPECT_FALSE(a.isEndNightUp(5.7));

    a.handTransition =
        HandTransitionAnimation{10, HandTransitionAnimation::Direction::toBreak, StingerKind::supernova, true};
    EXPECT_FALSE(a.supernovaGlow(10.3));
    EXPECT_NEAR(*a.supernovaGlow(11.07), 0.5, 1e-6);
    EXPECT_FALSE(a.supernovaGlow(11.9));
}

TEST(FrameFinish, IsAnimatingUntilTheLastAnimationEnds) {
    Animator a;
    EXPECT_FALSE(a.isAnimating(100));
    // A demo (preview) transition moves the picture too.
    a.handTransition = HandTransitionAnimation{100, HandTransitionAnimation::Direction::toLive, std::nullopt, true};
    EXPECT_TRUE(a.isAnimating(100.5));
    EXPECT_FALSE(a.isAnimating(101));
    // A river-first bulk flip runs 0.3 s past its slot's delay.
    a.boardBulkFlips[0] = BoardBulkFlipAnimation{200, 0, 0.5, BoardBulkFlipAnimation::Direction::riverFirst};
    EXPECT_TRUE(a.isAnimating(200.6));
    EXPECT_FALSE(a.isAnimating(200.7));
    a.needsContinuousRedraw = true;
    EXPECT_TRUE(a.isAnimating(300));
}
