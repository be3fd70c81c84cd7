#include <gtest/gtest.h>

#include <cmath>

#include "overlay/animator/animator_state.h"

namespace {

HandResult resultOf(std::int64_t hand) {
    HandResult r;
    r.handNumber = hand;
    r.takers = {{"ANN", 10, 5}};
    return r;
}

// Hand `hand` over and waiting, the payload carrying the result of `resultHand`.
RenderState waitingAfter(std::int64_t hand, std::optional<std::int64_t> resultHand) {
    RenderState s;
    s.handPhase = "waiting";
    s.handNumber = hand;
    s.autoStatsCards = true;
    s.statsCardsAllowed = true;
    StatsCardsPayload payload;
    if (resultHand) payload.handResult = resultOf(*resultHand);
    s.storedStats.box = StatsStorage::make(std::move(payload));
    return s;
}

struct ResultFrame : ::testing::Test {
    Animator a;
    // One frame between hands (waiting, no cards) unless told otherwise.
    void step(const RenderState& s, double now, bool waiting = true, bool cardsDealt = false) {
        a.updateResultFrame(s, waiting, cardsDealt, now);
    }
};

}  // namespace

TEST_F(ResultFrame, GoesUpEmptyAndFillsInWhenTheResultArrives) {
    step(waitingAfter(41, 40), 10);  // a stale result: the frame goes up empty
    ASSERT_TRUE(a.resultFrameShownAt);
    EXPECT_DOUBLE_EQ(*a.resultFrameShownAt, 10.26);
    EXPECT_FALSE(a.resultFrameDraw(10.1));  // pending
    auto early = a.resultFrameDraw(10.46);
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->result);
    EXPECT_NEAR(early->opacity, 1 - 0.5 * 0.5, 1e-6);  // p = Q(0.5)
    EXPECT_NEAR(early->room, early->opacity, 1e-6);

    step(waitingAfter(41, 41), 12);
    step(waitingAfter(41, 41), 12.5);  // still there: the arrival time stands
    auto d = a.resultFrameDraw(12.5);
    ASSERT_TRUE(d && d->result);
    EXPECT_EQ(d->result->handNumber, 41);
    EXPECT_FLOAT_EQ(d->opacity, 1);
    EXPECT_NEAR(d->age, 2.24, 1e-5);
    EXPECT_NEAR(d->contentAge, 0.95, 1e-5);  // from 0.45 s before the arrival at 12
}

TEST_F(ResultFrame, EntranceDelayAndExitLengths) {
    auto noTransitions = waitingAfter(5, 5);
    noTransitions.handTransitionEnabled = false;
    step(noTransitions, 3);
    EXPECT_DOUBLE_EQ(*a.resultFrameShownAt, 5.5);

    struct Case {
        const char* name;
        bool waiting, cardsDealt, autoStats;
        double exitLength;
    } cases[] = {
        {"cards dealt", true, true, true, 0.15},
        {"hand begun", false, false, true, 0.15},
        {"auto stats off between hands", true, false, false, 0.3},
    };
    for (const auto& c : cases) {
        Animator fresh;
        auto s = waitingAfter(5, 5);
        fresh.updateResultFrame(s, true, false, 1);
        s.autoStatsCards = c.autoStats;
        fresh.updateResultFrame(s, c.waiting, c.cardsDealt, 3);
        ASSERT_TRUE(fresh.resultFrameExitAt) << c.name;
        EXPECT_DOUBLE_EQ(fresh.resultFrameExitDuration, c.exitLength) << c.name;
        EXPECT_TRUE(fresh.resultFrameDraw(3 + c.exitLength / 2)) << c.name;
        fresh.updateResultFrame(s, c.waiting, c.cardsDealt, 3 + c.exitLength + 1e-6);
        EXPECT_FALSE(fresh.resultFrameShownAt) << c.name;
        EXPECT_FALSE(fresh.resultFrameResult) << c.name;
    }
}

TEST_F(ResultFrame, PendingFrameThatStopsBeingWantedVanishesAtOnce) {
    step(waitingAfter(5, 5), 1);
    step(waitingAfter(5, 5), 1.1, true, true);  // cards dealt before it showed
    EXPECT_FALSE(a.resultFrameShownAt);
    EXPECT_FALSE(a.resultFrameDraw(1.1));
}

TEST_F(ResultFrame, ResultsCurtainTakesItAtOnceOnceSettled) {
    for (auto [endNightAge, cleared] : {std::pair{0.3, false}, std::pair{0.7, true}, std::pair{-1.0, true}}) {
        Animator b;
        auto s = waitingAfter(5, 5);
        b.updateResultFrame(s, true, false, 1);
        b.finalResults.resultsUp = true;
        if (endNightAge >= 0) b.endNightShownAt = 5 - endNightAge;
        b.updateResultFrame(s, true, false, 5);
        EXPECT_EQ(!b.resultFrameShownAt, cleared) << endNightAge;
        if (!cleared) {
            EXPECT_DOUBLE_EQ(b.resultFrameExitDuration, 0.3);
        }
    }
}

TEST_F(ResultFrame, SupernovaToLiveHoldsTheExitUntilTheCut) {
    step(waitingAfter(5, 5), 20);
    a.handTransition = HandTransitionAnimation{30.0, HandTransitionAnimation::Direction::toLive,
                                               StingerKind::supernova, false};
    step(waitingAfter(5, 5), 30.2, false, false);
    ASSERT_TRUE(a.resultFrameExitAt);
    EXPECT_DOUBLE_EQ(*a.resultFrameExitAt, 31.85);
    EXPECT_FLOAT_EQ(a.resultFrameDraw(31.0)->opacity, 1);
    EXPECT_NEAR(a.resultFrameDraw(31.925)->opacity, 0.5, 1e-5);
    // Wanted again while leaving: it enters afresh.
    step(waitingAfter(5, 5), 31.9);
    EXPECT_FALSE(a.resultFrameExitAt);
    EXPECT_DOUBLE_EQ(*a.resultFrameShownAt, 32.16);
}

TEST_F(ResultFrame, ZeroLengthExitIsNeverDrawn) {
    step(waitingAfter(5, 5), 1);
    a.resultFrameExitAt = 5;
    a.resultFrameExitDuration = 0;
    EXPECT_FALSE(a.resultFrameDraw(4.9));
}

TEST_F(ResultFrame, RectangleFollowsSmoothly) {
    const Animator::Rect target{100, 200, 300, 40}, start{0, 0, 100, 20};
    EXPECT_EQ(a.smoothedResultFrameRect(start, false, {}, 1), start);
    const auto after = a.smoothedResultFrameRect(target, false, {}, 2);  // a 1 s pause counts as 0.25 s
    const double moved = 1 - std::exp(-0.25 / 0.12);
    EXPECT_NEAR(after[0], 100 * moved, 1e-3);
    EXPECT_NEAR(after[2], 100 + 200 * moved, 1e-3);
    EXPECT_EQ(a.smoothedResultFrameRect(start, true, target, 3), after);  // held where it is
    a.resultFrameRect.reset();
    EXPECT_EQ(a.smoothedResultFrameRect(start, true, target, 4), target);
}
