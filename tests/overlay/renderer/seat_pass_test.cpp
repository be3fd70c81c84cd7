// Which seats the seat pass puts on air and where, and a 9-seat table drawn
// through the real renderer (read back and written as a PNG).
#include <gtest/gtest.h>

#include <cmath>

#include "overlay/animator/animator_state.h"
#include "overlay/renderer/seat_pass.h"
#include "tests/overlay/renderer/frame_tick_fixture.h"
#include "tests/overlay/renderer/overlay_gpu_fixture.h"

namespace {

using frame_test::seat;
using overlay::renderer::placeSeats;

std::vector<std::int64_t> ids(const std::vector<overlay::renderer::SeatPlacement>& placed) {
    std::vector<std::int64_t> out;
    for (const auto& p : placed) out.push_back(p.seat.seatId);
    return out;
}

TEST(SeatPass, VisibilityFollowsCardsTheLiveHandAndTheCameraRule) {
    struct Case {
        const char* name;
        std::function<void(SeatInfo&)> edit;
        bool visible;
    };
    const Case cases[] = {
        {"cards", [](SeatInfo& s) { s.cards = {"As", "Kd"}; }, true},
        {"not in the hand", [](SeatInfo& s) { s.inHand = false, s.cards = {"As", "Kd"}; }, false},
        {"only posted a blind", [](SeatInfo& s) { s.lastAction = "POST BLIND"; }, false},
        {"straddled", [](SeatInfo& s) { s.lastAction = "STRADDLE"; }, false},
        {"acted earlier this hand", [](SeatInfo& s) { s.lastAction = "POST BLIND", s.actedEarlierThisHand = true; },
         true},
        {"called", [](SeatInfo& s) { s.lastAction = "CALL"; }, true},
        {"no camera, shown without one", [](SeatInfo& s) { s.hasNoCamera = true; }, true},
        {"no camera, not shown without one",
         [](SeatInfo& s) { s.hasNoCamera = true, s.showsWithoutCamera = false; }, false},
        {"hand not live", [](SeatInfo& s) { s.handIsLive = false, s.lastAction = "CALL"; }, false},
    };
    const Animator animator;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderState state;
        SeatInfo s = seat(4, "ANNA", 1000);
        s.inHand = true;
        c.edit(s);
        state.seats = {s};
        EXPECT_EQ(placeSeats(state, animator, 1920, 1080, 10).size(), c.visible ? 1u : 0u);
    }
}

TEST(SeatPass, LandscapeRailSpacingAndScale) {
    struct Case {
        int seats;
        bool doubleBoard;
        float gap;
    };
    for (const Case c : {Case{1, false, 0.06f}, Case{1, true, 0.06f}, Case{5, false, 0.06f}, Case{6, false, 0.02f},
                         Case{9, true, 0.02f}}) {
        SCOPED_TRACE(std::to_string(c.seats) + (c.doubleBoard ? " seats, two boards" : " seats"));
        RenderState state;
        for (int i = 0; i < c.seats; ++i) {
            auto s = seat(i + 1, "P" + std::to_string(i), 1000, {"As", "Kd"});
            if (c.doubleBoard) s.winPercentageBoards = std::vector<double>{40, 55};
            state.seats.push_back(s);
        }
        const float k = c.doubleBoard ? 25 : 0;
        const float design = (float(c.seats) + float(c.seats - 1) * c.gap) * 220 + k;
        const float s = std::min(0.2f * 1920 / 460, 1080 / design);
        const auto placed = placeSeats(state, Animator{}, 1920, 1080, 10);
        ASSERT_EQ(int(placed.size()), c.seats);
        for (int i = 0; i < c.seats; ++i) {
            EXPECT_FLOAT_EQ(placed[i].x, 8);
            EXPECT_NEAR(placed[i].y, 4 + k * s + float(i) * 220 * s * (1 + c.gap), 1e-3);
            EXPECT_FLOAT_EQ(placed[i].scale, s);
        }
    }
}

TEST(SeatPass, PortraitGridFillsLeftThenRight) {
    RenderState state;
    state.seats = {seat(3, "A", 1, {"As", "Kd"}), seat(5, "B", 1, {"Qs", "Qd"}), seat(8, "C", 1, {"2s", "3d"}),
                   seat(9, "D", 1)};  // D has no cards and has not acted: off the grid
    const auto placed = placeSeats(state, Animator{}, 1080, 1920, 10);
    ASSERT_EQ(ids(placed), (std::vector<std::int64_t>{3, 5, 8}));
    EXPECT_EQ(placed[0].x, placed[2].x);
    EXPECT_GT(placed[1].x, placed[0].x);
    EXPECT_EQ(placed[0].y, placed[1].y);
    EXPECT_GT(placed[2].y, placed[0].y);
}

TEST(SeatPass, FlagsAndHiddenCardCameraSeats) {
    RenderState state;
    state.seats = {seat(1, "A", 1, {"As", "Kd"}), seat(2, "B", 1, {"Qs", "Qd"})};
    state.dealerSeat = 2;
    state.actionOnSeat = 1;
    state.goldEquitySeats = {2};
    state.secondEquitySeat = 1;
    Animator animator;
    auto placed = placeSeats(state, animator, 1920, 1080, 10);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_TRUE(placed[0].isActionOn);
    EXPECT_FALSE(placed[0].isDealer);
    EXPECT_TRUE(placed[1].isDealer);
    EXPECT_EQ(placed[0].equityTier, 1);
    EXPECT_EQ(placed[1].equityTier, 0);

    state.seats[0].lastAction = "RAISE";  // acted: no longer marked as the seat to act
    EXPECT_FALSE(placeSeats(state, animator, 1920, 1080, 10)[0].isActionOn);

    animator.cardCamHideTarget = true;  // hidden once the hide has run
    EXPECT_TRUE(placeSeats(state, animator, 1920, 1080, 10).empty());
}

RenderState nineSeatDoubleBoard() {
    RenderState state;
    state.publishedAt = 50;
    state.gameMode = "holdem_double";
    state.handPhase = "turn";
    state.pot = 48250;
    state.smallBlind = 100;
    state.bigBlind = 200;
    state.boards = {{"Ah", "Kd", "7c", "2s"}, {"Qh", "Jd", "7s", "9h"}};
    state.board = state.boards[0];
    const char* names[] = {"ANNA", "BENEDIKT", "CHIARA", "DMITRI", "EVELYN", "FARID", "GRETA", "HUGO", "IRIS"};
    const char* holes[][2] = {{"As", "Ks"}, {"Qc", "Qd"}, {"Jh", "Th"}, {"9c", "9d"}, {"8h", "7h"},
                              {"6s", "6d"}, {"5c", "4c"}, {"3h", "3d"}, {"2c", "2h"}};
    for (int i = 0; i < 9; ++i) {
        auto s = seat(i + 1, names[i], 10000 + 2500 * i, {holes[i][0], holes[i][1]});
        s.winPercentageBoards = std::vector<double>{double(5 + i), double(12 - i)};
        s.winPercentage = double(5 + i);
        state.seats.push_back(s);
    }
    state.dealerSeat = 3;
    state.actionOnSeat = 5;
    return state;
}

TEST(SeatPass, NineSeatTableDrawnThroughTheRenderer) {
    FRAME_TEST_RENDERER(p);
    const auto state = nineSeatDoubleBoard();
    p->surface(state);
    p->tickAt(2000);   // intake: entrances start
    p->settleAt(2010);  // every entrance has ended
    auto image = overlay_test::readSurface(*p->renderer->context->presentPixelBuffer);
    overlay_test::savePng(image, "seat_pass_nine_seats.png");

    const auto placed = placeSeats(state, *p->renderer->animator, 1920, 1080, 2010);
    ASSERT_EQ(placed.size(), 9u);
    auto opaque = [&](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
                if (overlay_test::pixel(image, x, y)[3] > 0) ++count;
        return count;
    };
    for (const auto& seatPlace : placed) {
        SCOPED_TRACE(seatPlace.seat.name);
        const int x0 = int(seatPlace.x), y0 = int(seatPlace.y);
        const int x1 = int(seatPlace.x + 460 * seatPlace.scale), y1 = int(seatPlace.y + 220 * seatPlace.scale);
        EXPECT_GT(opaque(x0, y0, x1, y1), (x1 - x0) * (y1 - y0) / 5);
    }
    // Right of the rail and above the pot bar nothing is drawn.
    EXPECT_EQ(opaque(900, 0, 1920, 600), 0);
}

}  // namespace
