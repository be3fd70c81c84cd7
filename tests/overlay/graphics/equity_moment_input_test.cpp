#include "overlay/graphics/equity_moment_input.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"

namespace {

SeatInfo seat(long long id, bool inHand, std::vector<std::string> cards, std::string displayAction = "") {
    SeatInfo s;
    s.seatId = id;
    s.name = "P" + std::to_string(id);
    s.inHand = inHand;
    s.cards = std::move(cards);
    s.winPercentage = double(id) * 10;
    s.displayAction = std::move(displayAction);
    return s;
}

RenderState liveHand() {
    RenderState st;
    st.handPhase = "preflop";
    st.seats = {seat(1, true, {"As", "Kd"}, "call 200"), seat(2, true, {}), seat(3, false, {"2c", "3c"}),
                seat(4, true, {"Qh", "Qs"})};
    st.seats[3].isAllIn = true;
    st.seats[3].avatarUrl = "https://x/p4.jpg";
    return st;
}

TEST(EquityMomentInput, SeatsInTheHandWithReadCards) {
    RenderState st = liveHand();
    st.board = {"Ah", "", "7c", ""};
    st.actionOnSeat = 4;
    st.handNumber = 77;
    const auto in = equityMomentsInput(st);
    ASSERT_EQ(in.seats.size(), 2u);
    EXPECT_EQ(seatIds(in.seats), (std::vector<long long>{1, 4}));
    EXPECT_TRUE(in.seats[0].called);  // "call 200" upper-cased starts with CALL
    EXPECT_TRUE(in.seats[0].hasChips);
    EXPECT_FALSE(in.seats[1].called);
    EXPECT_FALSE(in.seats[1].hasChips);  // all in
    EXPECT_EQ(in.seats[1].avatarUrl, "https://x/p4.jpg");
    EXPECT_DOUBLE_EQ(in.seats[1].equity, 40);
    EXPECT_TRUE(in.anyUnread);  // seat 2 is in the hand without read cards
    EXPECT_TRUE(in.actionPending);
    EXPECT_EQ(in.board, (std::vector<std::string>{"Ah", "7c"}));
    EXPECT_EQ(in.handNumber, 77);

    st.seats.erase(st.seats.begin() + 1);
    EXPECT_FALSE(equityMomentsInput(st).anyUnread);
}

TEST(EquityMomentInput, LiveByPhaseAndPayout) {
    RenderState st = liveHand();
    for (const char* phase : {"waiting", "idle"}) {
        st.handPhase = phase;
        EXPECT_FALSE(equityMomentsInput(st).live) << phase;
    }
    st.handPhase = "preflop";
    EXPECT_TRUE(equityMomentsInput(st).live);  // no payout: live before the flop
    st.seats[0].payoutDelta = 500;
    st.board = {"Ah", "Kc", "7c", "2d", ""};
    EXPECT_FALSE(equityMomentsInput(st).live);  // paid on the turn
    st.board[4] = "9s";
    EXPECT_TRUE(equityMomentsInput(st).live);  // paid with five cards
}

TEST(EquityMomentInput, EligibleGames) {
    struct Case {
        const char* mode;
        size_t boards;
        bool runItTwice;
        bool eligible;
    } cases[] = {
        {"holdem", 1, false, true},      {"plo", 1, false, true},          {"plo", 2, false, false},
        {"holdem_double", 2, false, false}, {"holdem", 2, false, true},    {"plo_hilo", 1, false, false},
        {"big_o", 1, false, false},      {"holdem", 1, true, false},       {"plo5_double", 1, false, true},
    };
    for (const auto& c : cases) {
        RenderState st = liveHand();
        st.gameMode = c.mode;
        st.boards.assign(c.boards, std::vector<std::string>{"Ah", "Kc", "7c"});
        st.runItTwice = c.runItTwice;
        EXPECT_EQ(equityMomentsInput(st).eligible, c.eligible) << c.mode << " boards " << c.boards;
    }
}

TEST(EquityMomentInput, SeatEquityGate) {
    RenderState st = liveHand();  // two seats with cards: heads-up
    Animator an;
    EXPECT_FALSE(seatEquitySuppressed(st, an, 10, true));

    EquityMoments::Needs needs;
    needs.start = 10;
    an.equityMoments.needs = needs;
    EXPECT_FALSE(seatEquitySuppressed(st, an, 9.99, true));
    EXPECT_TRUE(seatEquitySuppressed(st, an, 1000, true));  // no end time yet
    EXPECT_FALSE(seatEquitySuppressed(st, an, 1000, false));  // moments switched off
    an.equityMoments.needs->exitAt = 20;
    EXPECT_TRUE(seatEquitySuppressed(st, an, 20.39, true));
    EXPECT_FALSE(seatEquitySuppressed(st, an, 20.41, true));

    an.equityMoments.needs.reset();
    EquityMoments::Swing swing;
    swing.start = 30;
    swing.exitAt = 35;
    an.equityMoments.swing = swing;
    EXPECT_TRUE(seatEquitySuppressed(st, an, 35.37, true));
    EXPECT_FALSE(seatEquitySuppressed(st, an, 35.39, true));
    EXPECT_FALSE(hasMoreThanTwoLiveHands(st));
    st.seats[1].cards = {"9d", "9c"};  // three-way: the swing leaves the badges alone
    EXPECT_TRUE(hasMoreThanTwoLiveHands(st));
    EXPECT_FALSE(seatEquitySuppressed(st, an, 32, true));
}

TEST(EquityMomentInput, NumbersEaseAndOrderingRules) {
    EquityMoments::Numbers n;
    n.now = {{1, 80}, {2, 20}};
    n.previous = {{1, 40}};
    EXPECT_DOUBLE_EQ(n.value(1, 0), 80);  // never changed: the current value
    n.changedAt = 10;
    EXPECT_DOUBLE_EQ(n.value(1, 10), 40);
    EXPECT_NEAR(n.value(1, 10.275), 60, 1e-6);  // half way, eased symmetric
    EXPECT_NEAR(n.value(1, 10 + 0.55 / 4), 40 + 40 * 4 * 0.25 * 0.25 * 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(n.value(1, 11), 80);
    EXPECT_DOUBLE_EQ(n.value(2, 10), 20);  // missing from previous: its current value
    EXPECT_DOUBLE_EQ(n.value(3, 10), 0);   // missing from now

    // Far apart: by key. Close: by the previous order (missing counts as 0).
    EXPECT_TRUE(orderByAnimatedEquity({-80, 1}, {-20, 2}, n, {2, 1}, 11));
    EXPECT_FALSE(orderByAnimatedEquity({-20, 2}, {-80, 1}, n, {2, 1}, 11));
    EquityMoments::Numbers close;
    close.now = {{1, 50}, {2, 50.4}};
    EXPECT_TRUE(orderByAnimatedEquity({5, 2}, {1, 1}, close, {2, 1}, 0));
    EXPECT_FALSE(orderByAnimatedEquity({1, 1}, {5, 2}, close, {2, 1}, 0));

    // Movement: seat 3 rose from 2 to 0, seat 1 fell from 0 to 2.
    const std::vector<long long> current{3, 2, 1}, before{1, 2, 3};
    EXPECT_TRUE(orderByMovement(3, 1, current, before));
    EXPECT_FALSE(orderByMovement(1, 3, current, before));
    EXPECT_TRUE(orderByMovementBetweenOrders(3, 1, {current, before}));
    std::vector<long long> ids{1, 2, 3};
    std::sort(ids.begin(), ids.end(), [&](long long a, long long b) { return orderByMovement(a, b, current, before); });
    EXPECT_EQ(ids, (std::vector<long long>{3, 2, 1}));
}

}  // namespace
