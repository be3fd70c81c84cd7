#include <gtest/gtest.h>

#include "overlay/animator/animator_state.h"

namespace {
StatsCardShow show(std::string card, double showAt, bool manual = false) {
    StatsCardShow s;
    s.card = std::move(card);
    s.showAt = showAt;
    s.manual = manual;
    s.lead = 0.1f;
    s.holdUntil = 1e300;
    return s;
}
}  // namespace

TEST(StatsCardQueue, CapacityEvictionAndSlots) {
    Animator a;
    a.presentStatsCard(show("leaders", 1), nullptr, 2);
    a.presentStatsCard(show("vpip", 1.5), nullptr, 2);
    EXPECT_EQ(a.liveStatsCardCount(), 2);
    a.presentStatsCard(show("bluff", 2), nullptr, 2);  // full, no eviction test: dropped
    EXPECT_EQ(a.statsCardShows.size(), 2u);
    a.presentStatsCard(show("chip_counts", 2, true), Animator::isAutomaticShow, 2);
    ASSERT_EQ(a.statsCardShows.size(), 3u);
    EXPECT_TRUE(a.statsCardShows[0].exitStartedAt);  // the older automatic card leaves
    EXPECT_DOUBLE_EQ(a.statsCardShows[0].exitDuration, 0.15);
    EXPECT_EQ(a.statsCardShows[1].groupIs, 2);
    EXPECT_EQ(a.statsCardShows[2].groupIs, 2);
    EXPECT_EQ(a.statsCardShows[2].slot, 1);
    EXPECT_EQ(a.statsCardShows[2].slotWas, 1);  // enters in place
    EXPECT_EQ(a.statsCardShows[1].slot, 0);
    EXPECT_EQ(a.onAirStatsCards(2).size(), 3u);
    // A pending victim vanishes at once.
    Animator b;
    b.presentStatsCard(show("leaders", 5), nullptr, 2);
    b.presentStatsCard(show("vpip", 5), nullptr, 2);
    b.presentStatsCard(show("payouts", 2, true), Animator::isAutomaticShow, 2);
    EXPECT_EQ(b.statsCardShows.size(), 2u);
    // Highlights on screen in the sports look: capacity 0.
    Animator c;
    c.sportsSingleBoard = true;
    c.highlightsShownAt = 1;
    c.presentStatsCard(show("vpip", 1), nullptr, 2);
    EXPECT_TRUE(c.statsCardShows.empty());
    EXPECT_EQ(c.statsCardStatusLine(2), "show=none want=[]");
}

TEST(StatsCardQueue, SportsWaitRetireAndReorder) {
    Animator a;
    a.sportsSingleBoard = true;
    auto leaving = show("leaders", 5);
    leaving.exitStartedAt = 10.0;
    leaving.exitDuration = 0.3;
    a.statsCardShows.push_back(leaving);
    a.presentStatsCard(show("vpip", 10.1), nullptr, 10);
    EXPECT_DOUBLE_EQ(a.statsCardShows.back().showAt, 10.3);

    Animator r;
    r.statsCardShows = {show("vpip", 1, true), show("leaders", 60, true)};
    r.handTransition = HandTransitionAnimation{50, HandTransitionAnimation::Direction::toLive, StingerKind::supernova, false};
    r.retireUnwantedManualCards({}, 50.5, 0.3);
    EXPECT_DOUBLE_EQ(*r.statsCardShows[0].exitStartedAt, 51.85);
    EXPECT_DOUBLE_EQ(r.statsCardShows[0].exitDuration, 0.3);
    EXPECT_DOUBLE_EQ(r.statsCardShows[1].exitDuration, 0);  // never appeared

    Animator o;
    o.presentStatsCard(show("leaders", 5), nullptr, 1);
    o.presentStatsCard(show("vpip", 5), nullptr, 1);
    o.followWantedOrder({"vpip", "leaders"}, 1);
    EXPECT_EQ(o.statsCardShows[0].card, "vpip");
    EXPECT_EQ(o.statsCardShows[0].slot, 0);
    EXPECT_EQ(o.statsCardShows[0].slotWas, 0);
    EXPECT_EQ(o.statsCardShows[1].slotWas, 1);
    o.followWantedOrder({"leaders", "vpip"}, 6);  // on air: nothing changes
    EXPECT_EQ(o.statsCardShows[0].card, "vpip");
    EXPECT_NE(o.statsCardStatusLine(6).find("show=vpip@0/2 manual=false since=+1.00 exiting=false | show=leaders@1/2"),
              std::string::npos);
    EXPECT_TRUE(o.statsCardDrawsBefore(1, 0));
}

TEST(SeatSequencing, FlipsFollowReSortedCards) {
    std::map<int, CardFlipAnimation> flips{{0, CardFlipAnimation{1, 0.8, CardFlipAnimation::Kind::flip3D}}};
    auto moved = Animator::followFlipsToNewOrder(flips, {"As", "Kd"}, {"Kd", "as"});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved.count(1));
    EXPECT_EQ(Animator::followFlipsToNewOrder(flips, {"As"}, {"As"}), flips);
    flips[5] = CardFlipAnimation{};
    EXPECT_FALSE(Animator::followFlipsToNewOrder(flips, {"As"}, {"Qh"}).count(5));  // beyond the new list
}

TEST(SeatSequencing, EntrancesWaitForLeavingSeats) {
    Animator a;
    auto& leaving1 = a.seatRecord(1);
    leaving1.seatExit = SlideOutLeftAnimation{10, 0.5, 0, SlideOutDirection::left};
    auto& leaving2 = a.seatRecord(2);
    leaving2.seatExit = SlideOutLeftAnimation{10, 0.5, 0.2, SlideOutDirection::left};
    auto& mover = a.seatRecord(3);
    mover.repositionStart = 10;
    mover.repositionDuration = 0.4;
    a.seatRecord(4).seatEntrance = SeatEntranceAnimation{10, 0};
    a.releaseRailEntrances(10);
    EXPECT_DOUBLE_EQ(a.seatRecord(3).repositionStart.value(), 10.7);
    EXPECT_DOUBLE_EQ(a.seatRecord(4).seatEntrance->startTime, 11.1);  // after the mover, which waits for the exits
    // A seat that came back before its exit ended just stands on the rail.
    a.seatRecord(5).seatExit = SlideOutLeftAnimation{9.9, 0.5, 0, SlideOutDirection::left};
    a.seatRecord(5).seatEntrance = SeatEntranceAnimation{12, 0};
    a.releaseRailEntrances(10);
    EXPECT_FALSE(a.seatRecord(5).seatExit);
    EXPECT_FALSE(a.seatRecord(5).seatEntrance);
}

TEST(SeatSequencing, TankTimerJingleAndSendAways) {
    Animator a;
    RenderState s;
    s.handPhase = "flop";
    s.actionOnSeat = 3;
    s.board = {"As", "Kd", "7h"};
    a.updateTankTimer(s, 10);
    EXPECT_DOUBLE_EQ(*a.tankSeconds(3, 12), 2 + Animator::tankPreAge());
    a.updateTankTimer(s, 11);  // unchanged key: keeps counting
    EXPECT_DOUBLE_EQ(a.tankSince, 10 - Animator::tankPreAge());
    s.board.push_back("2c");
    a.updateTankTimer(s, 13);
    EXPECT_DOUBLE_EQ(a.tankSince, 13 - Animator::tankPreAge());
    EXPECT_FALSE(a.tankSeconds(4, 13));
    s.handPhase = "waiting";
    a.updateTankTimer(s, 14);
    EXPECT_FALSE(a.tankKey);

    std::vector<double> delays;
    AnimatorLinks links;
    links.playSting = [&](const std::string& name, double delay, float) {
        if (name == "Knockout") delays.push_back(delay);
    };
    Animator j(links);
    j.statsBreakSince = 100;
    auto card = show("eliminated", 100.2);
    card.centered = true;
    j.statsCardShows.push_back(card);
    j.checkKnockoutJingle(s, 100.2);
    ASSERT_EQ(delays.size(), 1u);
    EXPECT_NEAR(delays[0], 0.3, 1e-9);  // 0.5 s after the break began
    j.checkKnockoutJingle(s, 100.3);
    EXPECT_EQ(delays.size(), 1u);  // once per break

    Animator w;
    w.statsCardShows = {show("vpip", 1, true), show("leaders", 1), show("bluff", 20)};
    w.handTransition = HandTransitionAnimation{10, HandTransitionAnimation::Direction::toLive, StingerKind::supernova, false};
    w.sendAwayAutomaticStatsCards(10.5, 0.3);
    EXPECT_FALSE(w.statsCardShows[0].exitStartedAt);
    EXPECT_DOUBLE_EQ(*w.statsCardShows[1].exitStartedAt, 11.85);
    EXPECT_DOUBLE_EQ(w.statsCardShows[2].exitDuration, 0);  // not yet shown: leaves at once
    w.handTransition->stinger = StingerKind::wipe;
    w.sendAwayAllStatsCards(10.5, 0.3);
    EXPECT_DOUBLE_EQ(*w.statsCardShows[0].exitStartedAt, 10.5);
}
