// Table states drawn through the real renderer (seat pass, pot bar, boards)
// on a pinned clock and compared with reviewed reference frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "overlay/animator/animator_state.h"
#include "tests/overlay/reference/reference_image.h"
#include "tests/overlay/renderer/frame_tick_fixture.h"
#include "tests/overlay/renderer/overlay_gpu_fixture.h"

namespace {

using frame_test::seat;

RenderState table(std::string phase) {
    RenderState state;
    state.publishedAt = 50;
    state.handNumber = 17;
    state.handPhase = std::move(phase);
    state.smallBlind = 100;
    state.bigBlind = 200;
    return state;
}

RenderState preflopHoleCards() {
    auto state = table("preflop");
    state.pot = 300;
    state.seats = {seat(1, "ANNA", 19800, {"As", "Kd"}), seat(2, "BENEDIKT", 24600, {"7h", "7c"}),
                   seat(3, "CHIARA", 8150, {"Qs", "Jh"}), seat(4, "DMITRI", 31000, {"9d", "8d"})};
    state.seats[0].betThisRound = 100;
    state.seats[1].betThisRound = 200;
    state.dealerSeat = 4;
    state.actionOnSeat = 3;
    return state;
}

RenderState doubleBoardTurn() {
    auto state = table("turn");
    state.gameMode = "holdem_double";
    state.pot = 12400;
    state.boards = {{"Ah", "Kd", "7c", "2s"}, {"Qh", "Jd", "7s", "9h"}};
    state.board = state.boards[0];
    state.seats = {seat(1, "ANNA", 15200, {"As", "Ks"}), seat(2, "BENEDIKT", 9100, {"Qc", "Qd"}),
                   seat(3, "CHIARA", 22700, {"Jh", "Th"})};
    const double win[][2] = {{78, 12}, {15, 60}, {7, 28}};
    for (int i = 0; i < 3; ++i) {
        state.seats[i].winPercentageBoards = std::vector<double>{win[i][0], win[i][1]};
        state.seats[i].winPercentage = win[i][0];
    }
    state.goldEquitySeats = {1};
    state.goldEquitySeatBoards = {{1}, {2}};
    state.dealerSeat = 2;
    return state;
}

// Seat 3 is an empty chair: no name, no stack, not in the hand.
RenderState emptySeat() {
    auto state = table("flop");
    state.pot = 1800;
    state.board = {"8s", "8d", "3c"};
    state.seats = {seat(1, "ANNA", 9000, {"Ah", "Qh"}), seat(2, "BENEDIKT", 12000, {"Kc", "Kh"}), seat(3, "", 0),
                   seat(4, "DMITRI", 4000, {"5s", "4s"})};
    state.seats[2].handIsLive = false;
    state.dealerSeat = 1;
    return state;
}

RenderState tenSeatTable() {
    auto state = table("flop");
    state.pot = 5400;
    state.board = {"Tc", "9c", "2h"};
    const char* names[] = {"ANNA", "BEN", "CHIARA", "DMITRI", "EVELYN", "FARID", "GRETA", "HUGO", "IRIS", "JONAS"};
    const char* holes[][2] = {{"As", "Ks"}, {"Qc", "Qd"}, {"Jh", "Th"}, {"9s", "9d"}, {"8h", "7h"},
                              {"6s", "6d"}, {"5c", "4c"}, {"3h", "3d"}, {"2c", "2d"}, {"Ad", "Jd"}};
    for (int i = 0; i < 10; ++i) state.seats.push_back(seat(i + 1, names[i], 5000 + 1000 * i, {holes[i][0], holes[i][1]}));
    state.dealerSeat = 10;
    state.actionOnSeat = 4;
    return state;
}

RenderState longNames() {
    auto state = preflopHoleCards();
    state.seats[0].name = "MAXIMILIAN-ALEXANDER VON HOHENZOLLERN-SIGMARINGEN";
    state.seats[1].name = "BARTHOLOMEWTHEUNBREAKABLECHIPLEADEROFTHENIGHT";
    state.seats[2].name = "ŁUKASZ GRZEGORZ BRZĘCZYSZCZYKIEWICZ";
    return state;
}

RenderState hugeStacks() {
    auto state = preflopHoleCards();
    state.pot = 9'876'543'210'000;
    state.smallBlind = 50'000'000;
    state.bigBlind = 100'000'000;
    state.seats[0].stack = 999'999'999'999;
    state.seats[1].stack = 123'456'789'012'345;
    state.seats[2].stack = 1'000'000'000.55;
    state.seats[3].stack = 7'500'000;
    return state;
}

struct Scene {
    const char* name;
    RenderState (*make)();
};

class ReferenceFrames : public ::testing::TestWithParam<Scene> {};

// The state is taken at one overlay time and drawn after every entrance has
// run and every glyph is in the atlas.
TEST_P(ReferenceFrames, SettledTableMatchesItsReference) {
    FRAME_TEST_RENDERER(p);
    p->surface(GetParam().make());
    p->tickAt(2000);
    p->settleAt(2010);
    EXPECT_FRAME_MATCHES_REFERENCE(overlay_test::readSurface(*p->renderer->context->presentPixelBuffer),
                                   GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Tables, ReferenceFrames,
                         ::testing::Values(Scene{"preflop_hole_cards", preflopHoleCards},
                                           Scene{"double_board_turn", doubleBoardTurn},
                                           Scene{"empty_seat", emptySeat}, Scene{"ten_seat_table", tenSeatTable},
                                           Scene{"long_player_names", longNames},
                                           Scene{"huge_stacks", hugeStacks}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new hand arrives after a settled waiting table. Without a stinger the
// overlay's own slanted wipe uncovers the table from the left within 0.65 s (it
// stands in for the seat entrances); 0.2 s in, it has passed some seats of
// the rail and not yet the pot bar.
TEST(ReferenceFramesTransition, HandTransitionMidAnimation) {
    FRAME_TEST_RENDERER(p);
    auto waiting = table("waiting");
    waiting.handNumber = 16;
    waiting.seats = preflopHoleCards().seats;
    for (auto& s : waiting.seats) s.cards.clear(), s.inHand = false;
    p->surface(waiting);
    p->tickAt(2000);
    p->settleAt(2010);

    auto deal = preflopHoleCards();
    deal.publishedAt = 60;  // the animator steps only for a newer state
    p->surface(deal);
    p->tickAt(2100);
    ASSERT_TRUE(p->renderer->lastRenderedState);
    EXPECT_EQ(p->renderer->lastRenderedState->handPhase, "preflop");
    ASSERT_TRUE(p->renderer->animator->handTransition) << "the new hand starts a transition";
    p->settleAt(2100.2);
    EXPECT_FRAME_MATCHES_REFERENCE(overlay_test::readSurface(*p->renderer->context->presentPixelBuffer),
                                   "hand_transition_mid_animation");
}

// Unknown card codes, more seats than a table has (14), negative and absurd
// amounts and avatars that cannot be loaded: the frame is drawn from this
// state (not the previous one) and nothing crashes.
TEST(ReferenceFramesBadInput, DrawnWithoutACrashAndNeverStale) {
    FRAME_TEST_RENDERER(p);
    p->surface(preflopHoleCards());
    p->tickAt(2000);
    p->settleAt(2010);
    const auto before = p->rendered();

    auto state = table("flop");
    state.publishedAt = 60;  // newer than the table before
    state.pot = -2500;
    state.smallBlind = std::numeric_limits<double>::quiet_NaN();
    state.bigBlind = 1e300;
    state.currentBet = -std::numeric_limits<double>::infinity();
    state.board = {"Zz", "10h", ""};
    state.boards = {{"Xx", "Ah"}, {"??"}, {}};
    const char* cards[][2] = {{"Zz", "Kd"}, {"", "Q"}, {"1s", "AAA"}, {"🂡", "Ah"}};
    for (int i = 0; i < 14; ++i) {
        auto s = seat(i + 1, "SEAT " + std::to_string(i + 1), 1000.0 * i, {cards[i % 4][0], cards[i % 4][1]});
        s.avatarUrl = i % 2 ? "https://avatars.invalid/" + std::to_string(i) + ".png" : "";
        state.seats.push_back(s);
    }
    state.seats[0].stack = -5000;
    state.seats[1].stack = std::numeric_limits<double>::infinity();
    state.seats[2].stack = std::numeric_limits<double>::quiet_NaN();
    state.seats[3].stack = 1e308;
    state.seats[4].betThisRound = -1e18;
    state.seats[5].winPercentage = 250;
    state.seats[5].winPercentageBoards = std::vector<double>{-40, 1e9, 7};
    state.dealerSeat = 99;
    state.actionOnSeat = -3;

    p->surface(state);
    p->tickAt(2100);
    p->settleAt(2110);
    EXPECT_GT(p->rendered(), before);
    ASSERT_TRUE(p->renderer->lastRenderedState);
    EXPECT_EQ(p->renderer->lastRenderedState->seats.size(), 14u);
    EXPECT_EQ(p->renderer->lastRenderedState->board, state.board);
    EXPECT_FRAME_MATCHES_REFERENCE(overlay_test::readSurface(*p->renderer->context->presentPixelBuffer),
                                   "bad_input");
}

}  // namespace
