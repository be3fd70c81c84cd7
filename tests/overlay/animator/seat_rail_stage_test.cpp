#include <gtest/gtest.h>

#include "overlay/animator/animator_state.h"

namespace {
SeatInfo seat(std::int64_t id, std::vector<std::string> cards) {
    SeatInfo s;
    s.seatId = id;
    s.name = "P" + std::to_string(id);
    s.inHand = true;
    s.cards = std::move(cards);
    s.handIsLive = true;
    s.stack = 1000;
    return s;
}
RenderState hand(std::vector<SeatInfo> seats) {
    RenderState s;
    s.handPhase = "flop";
    s.seats = std::move(seats);
    return s;
}
}  // namespace

TEST(SeatRailStage, EntrancesFlipsFoldAndExit) {
    Animator a;
    auto s = hand({seat(1, {"As", "Kd"}), seat(2, {"", ""}), seat(3, {"Qh", "Qc"})});
    s.seats[1].cards.clear();
    s.seats[1].lastAction = "POST BLIND 1";  // only posted: off the rail
    a.advanceFrame(s, 1, 1920, 1080);
    EXPECT_EQ(a.lastVisibleCount, 2);
    EXPECT_EQ(a.seatRecord(1).seatEntrance->seatStaggerIdx, 0);
    EXPECT_EQ(a.seatRecord(3).seatEntrance->seatStaggerIdx, 1);
    EXPECT_FALSE(a.seatRecord(2).lastVisible);
    ASSERT_EQ(a.seatRecord(1).holeCardFlips.size(), 2u);
    EXPECT_DOUBLE_EQ(a.seatRecord(1).holeCardFlips[1].startTime, 1.2);

    s.seats[1].lastAction = "CALL 2";  // acts: joins the rail
    a.advanceFrame(s, 2, 1920, 1080);
    EXPECT_TRUE(a.seatRecord(2).lastVisible);

    // Seat 1 folds: its cards turn down at once, the plate leaves 0.7 s later.
    s.seats[0].cards.clear();
    s.seats[0].inHand = false;
    a.advanceFrame(s, 3, 1920, 1080);
    auto& folded = a.seatRecord(1);
    ASSERT_TRUE(folded.seatExit);
    EXPECT_DOUBLE_EQ(folded.seatExit->delay, 0.7);
    EXPECT_EQ(folded.holeCardUnflips.size(), 2u);
    EXPECT_DOUBLE_EQ(folded.holeCardUnflips[1].startTime, 3.1);
    EXPECT_EQ(a.holeCardUnflip(1, 0)->second, "As");
    EXPECT_TRUE(a.isSeatLeaving(1, 3.5));

    // Seat 3 leaves the state altogether: it slides out after the rail's seats.
    s.seats.pop_back();
    a.advanceFrame(s, 4, 1920, 1080);
    ASSERT_TRUE(a.seatRecord(3).seatExit);
    EXPECT_GE(a.seatRecord(3).seatExit->delay, 0.7);
    EXPECT_EQ(a.departedSeats(s, 4.2).size(), 1u);
}

TEST(SeatRailStage, PayoutShownOnceAndStackCounts) {
    Animator a;
    auto s = hand({seat(1, {"As", "Kd"})});
    a.advanceFrame(s, 1, 1920, 1080);
    s.seats[0].payoutDelta = 200;
    s.seats[0].stack = 1200;
    a.advanceFrame(s, 2, 1920, 1080);
    EXPECT_EQ(a.payoutDeltaOnAir(1, 2.5), 200);
    EXPECT_EQ(a.stackFlash(1, 2.1).direction, 1);
    EXPECT_GT(a.displayedStack(1, 1200, 2.2), 1000);
    for (double t = 3; t < 9; t += 1) a.advanceFrame(s, t, 1920, 1080);
    EXPECT_DOUBLE_EQ(*a.seatRecord(1).payoutDeltaStart, 2);  // not restarted
    EXPECT_FALSE(a.payoutDeltaOnAir(1, 8.5));
}

TEST(SeatRailStage, ActionOnSlidesOutAndBack) {
    Animator a;
    auto s = hand({seat(1, {"As", "Kd"}), seat(2, {"2c", "3c"})});
    s.actionOnSeat = 1;
    a.advanceFrame(s, 1, 1920, 1080);
    EXPECT_FLOAT_EQ(a.actionOnTranslation(1, 2), 170);
    EXPECT_GT(a.slideRightOffset(1, 1.4), 60);
    s.seats[0].lastAction = "RAISE 20";  // acted: slides back
    a.advanceFrame(s, 2, 1920, 1080);
    EXPECT_FLOAT_EQ(a.actionOnTranslation(1, 3), 0);
    a.advanceFrame(s, 3, 1920, 1080);  // still the action seat: no new slide
    EXPECT_FALSE(a.seatRecord(1).actionOnLast);
}

TEST(SeatRailStage, TransitionsHoldEntrancesAndCounts) {
    Animator a;
    a.advanceFrame(hand({}), 1, 1920, 1080);
    auto waiting = hand({});
    waiting.handPhase = "waiting";
    a.advanceFrame(waiting, 2, 1920, 1080);
    auto live = hand({seat(1, {"As", "Kd"})});
    live.handPhase = "preflop";
    a.advanceFrame(live, 5, 1920, 1080);  // a wipe to live starts now
    EXPECT_FALSE(a.seatRecord(1).seatEntrance);
    EXPECT_TRUE(a.seatRecord(1).holeCardFlips.empty());
    EXPECT_TRUE(a.seatRecord(1).lastVisible);
}
