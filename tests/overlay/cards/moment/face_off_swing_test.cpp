#include <gtest/gtest.h>

#include <cmath>

#include "core/model/render_state.h"
#include "overlay/cards/moment/face_off_card.h"
#include "overlay/cards/moment/rail_clearance.h"
#include "overlay/cards/moment/swing_card.h"
#include "overlay/graphics/draw.h"
#include "overlay/graphics/seat_rail_layout.h"
#include "tests/overlay/board/board_render_fixture.h"
#include "tests/overlay/graphics/graphics_gpu_fixture.h"
#include "tests/overlay/cards/moment/moment_card_render_fixture.h"

namespace {

EquityMoments::FaceOff faceOff(double start, double left, double right) {
    EquityMoments::FaceOff f;
    f.left.seatId = 1, f.left.name = "ada";
    f.right.seatId = 2, f.right.name = "grace hopper";
    f.numbers.now = {{1, left}, {2, right}};
    f.start = start;
    f.exitAt = start + 8;
    return f;
}

EquityMoments::Swing swing(double start) {
    EquityMoments::Swing s;
    s.seat.seatId = 3, s.seat.name = "alan";
    s.delta = 34;
    s.card = "Kd";
    s.nowEquity = 41.5;
    s.start = start;
    s.exitAt = start + 6;
    return s;
}

TEST(FaceOffTiming, PanelsEnterMeetAndLeave) {
    const auto f = faceOff(10, 50, 50);
    EXPECT_FALSE(FaceOffCard::timing(f, 9.9));
    EXPECT_FALSE(FaceOffCard::timing(f, 18.4));  // exitAt + 0.4
    auto t = *FaceOffCard::timing(f, 10);
    EXPECT_FLOAT_EQ(t.slideLeft, -1100);
    EXPECT_FLOAT_EQ(t.slideRight, 1100);
    EXPECT_FLOAT_EQ(t.reveal, 0);
    EXPECT_FLOAT_EQ(t.seam, 0);
    t = *FaceOffCard::timing(f, 10.5);
    EXPECT_NEAR(t.slideLeft, 0, 1e-3);
    EXPECT_NEAR(t.slideRight, 0, 1e-3);
    // The shudder after the slam moves both panels the same way.
    t = *FaceOffCard::timing(f, 10.6 + 1.0 / 36);
    EXPECT_NEAR(t.shake, 7 * std::exp(-10.0f / 36), 1e-3);
    EXPECT_FLOAT_EQ(t.slideLeft, t.shake);
    // Leaving: 1100 × x³ outwards.
    t = *FaceOffCard::timing(f, 18.2);
    EXPECT_NEAR(t.slideRight, 137.5f, 1e-2);
    EXPECT_NEAR(t.exit, 0.5f, 1e-5);
}

TEST(FaceOffTiming, CountLeaderAndPops) {
    auto f = faceOff(10, 50, 50);
    auto t = *FaceOffCard::timing(f, 11.1);
    EXPECT_FLOAT_EQ(t.count, 0);
    EXPECT_FALSE(t.leader);
    t = *FaceOffCard::timing(f, 11.9);
    EXPECT_FALSE(t.leader) << "nobody leads while the count runs";
    t = *FaceOffCard::timing(f, 11.95);
    EXPECT_FLOAT_EQ(t.count, 1);
    EXPECT_EQ(t.leader, -1) << "ties go left";
    t = *FaceOffCard::timing(f, 12.12);  // τ = 0.17: the leader pops, the other does not
    EXPECT_NEAR(t.popLeft, 1 + 0.16f * (1 - 0.175f), 1e-4);
    EXPECT_FLOAT_EQ(t.popRight, 1);
    f = faceOff(10, 30, 70);
    EXPECT_EQ(FaceOffCard::timing(f, 13)->leader, 1);
    // A change of the numbers pulses both figures 0.41 s later.
    f.numbers.previous = {{1, 20}, {2, 80}};
    f.numbers.changedAt = 14;
    t = *FaceOffCard::timing(f, 14 + 0.4125 + 0.17);
    EXPECT_NEAR(t.popLeft, 1 + 0.1f * (1 - 0.175f), 1e-4);
    EXPECT_NEAR(t.popRight, t.popLeft, 1e-6);
    EXPECT_DOUBLE_EQ(t.valueLeft, 30);
    EXPECT_NEAR(FaceOffCard::timing(f, 14.275)->valueLeft, 25, 1e-6);  // eased half-way
}

TEST(FaceOffTiming, BadgeSlamsDownAndLeavesBeforeTheExit) {
    const auto f = faceOff(10, 50, 50);
    EXPECT_FLOAT_EQ(FaceOffCard::timing(f, 10.4)->badgeAlpha, 0);
    auto t = *FaceOffCard::timing(f, 10.46);
    EXPECT_FLOAT_EQ(t.badgeSize, 2.8f);
    EXPECT_FLOAT_EQ(t.badgeAlpha, 0);
    t = *FaceOffCard::timing(f, 10.62);
    EXPECT_NEAR(t.badgeSize, 1, 1e-5);
    EXPECT_FLOAT_EQ(t.badgeAlpha, 1);
    t = *FaceOffCard::timing(f, 18.02);  // exitAt − 0.16 + 0.18
    EXPECT_NEAR(t.badgeAlpha, 0, 1e-5);
}

TEST(SwingTiming, EntranceFigureAndExit) {
    const auto s = swing(10);
    EXPECT_FALSE(SwingCard::timing(s, 9.9));
    auto t = *SwingCard::timing(s, 10);
    EXPECT_FLOAT_EQ(t.scale, 0.82f);
    EXPECT_FLOAT_EQ(t.rise, 60);
    EXPECT_DOUBLE_EQ(t.figure, 0);
    t = *SwingCard::timing(s, 10.5);
    EXPECT_FLOAT_EQ(t.scale, 1);
    EXPECT_FLOAT_EQ(t.rise, 0);
    EXPECT_NEAR(t.figure, 34 * 0.882, 0.05);
    EXPECT_DOUBLE_EQ(SwingCard::timing(s, 10.77)->figure, 34);
    EXPECT_FLOAT_EQ(SwingCard::timing(s, 10.8)->lockGlow, 1);
    t = *SwingCard::timing(s, 16.19);
    EXPECT_NEAR(t.drop, 32.5f, 1e-3);
    EXPECT_NEAR(t.opacity, 0.875f, 1e-5);
    EXPECT_FALSE(SwingCard::timing(s, 16.38));
    // The clearance moves the card without scaling; the scale grows about the lower left corner.
    t = *SwingCard::timing(s, 10);
    const auto plain = SwingCard::local(t, 0, 450, 79), moved = SwingCard::local(t, 200, 450, 79);
    EXPECT_FLOAT_EQ(moved[0] - plain[0], 200);
    EXPECT_FLOAT_EQ(plain[0], 80 + 450 * 0.82f);
    EXPECT_FLOAT_EQ(plain[1], 1020 - 79 * 0.82f + 60);
}

SeatInfo railSeatInfo() {
    SeatInfo s;
    s.inHand = true;
    s.cards = {"As", "Kd"};
    return s;
}

TEST(RailClearance, MovesTheSwingCardOnlyWhenTheRailIsTall) {
    Draw d;
    d.size = {1920, 1080};
    d.s = 1;
    const struct {
        int railSeats, offSeats;
        float clearance;
    } cases[] = {
        {0, 3, 0}, {4, 2, 0}, {6, 0, 394.2f}, {6, 3, 394.2f}, {9, 0, 270.52f},
    };
    for (const auto& c : cases) {
        RenderState state;
        for (int i = 0; i < c.railSeats; ++i) state.seats.push_back(railSeatInfo());
        for (int i = 0; i < c.offSeats; ++i) state.seats.push_back(SeatInfo{});  // not in the hand
        EXPECT_NEAR(railClearance(state, d), c.clearance, 0.1f) << c.railSeats;
    }
    // A hand run twice adds 25 units of rail.
    RenderState state;
    for (int i = 0; i < 5; ++i) state.seats.push_back(railSeatInfo());
    EXPECT_FLOAT_EQ(twoBoardSeatOffset(state), 0);
    state.seats[0].winPercentageBoards = std::vector<double>{40, 60};
    EXPECT_FLOAT_EQ(twoBoardSeatOffset(state), 25);
    state.seats[0].inHand = false;
    EXPECT_FLOAT_EQ(twoBoardSeatOffset(state), 0);
}

class MomentCardRender : public MomentCardRenderFixture {};

TEST_F(MomentCardRender, FaceOffStandardLook) {
    const auto f = faceOff(10, 62, 38);
    const auto settled = render([&](Draw& d) { faceOffCard(f, d, 12.8); }, "face_off_settled.png");
    EXPECT_FALSE(same(settled, 500, 630)) << "left panel";
    EXPECT_FALSE(same(settled, 1420, 630)) << "right panel";
    EXPECT_TRUE(same(settled, 100, 900)) << "nothing below the panels";
    EXPECT_GT(brightIn(settled, 680, 500, 900, 540), 10) << "the left name";
    EXPECT_GT(brightIn(settled, 1000, 500, 1240, 540), 10) << "the right name";
    EXPECT_GT(brightIn(settled, 1000, 550, 1240, 640), 10) << "the right chance (the leader's is gold)";
    EXPECT_GT(brightIn(settled, 950, 420, 1015, 480), 3) << "the VS badge";

    const auto entering = render([&](Draw& d) { faceOffCard(f, d, 10.05); }, "face_off_entering.png");
    EXPECT_TRUE(same(entering, 700, 630)) << "the panels are still outside";
    const auto gone = render([&](Draw& d) { faceOffCard(f, d, f.exitAt + 0.4); }, "face_off_gone.png");
    for (float x : {500.0f, 960.0f, 1420.0f}) EXPECT_TRUE(same(gone, x, 560)) << x;
}

TEST_F(MomentCardRender, FaceOffInTheSportsFinish) {
    const auto f = faceOff(10, 62, 38);
    const auto image = render(
        [&](Draw& d) {
            d.sportsFinish = true;
            faceOffCard(f, d, 12.8);
        },
        "face_off_sports_finish.png");
    EXPECT_FALSE(same(image, 600, 700)) << "left panel, lower than the standard one";
    EXPECT_FALSE(same(image, 1320, 700)) << "right panel";
    EXPECT_FALSE(same(image, 1078, 60)) << "the seam and the backlights run the whole height";
    const auto gone = render(
        [&](Draw& d) {
            d.sportsFinish = true;
            faceOffCard(f, d, f.exitAt + 0.4);
        },
        "face_off_sports_finish_gone.png");
    EXPECT_TRUE(same(gone, 600, 700));
    EXPECT_TRUE(same(gone, 1078, 60));
}

TEST_F(MomentCardRender, SwingStandardLookMovesClearOfTheRail) {
    const auto s = swing(10);
    const auto plain = render([&](Draw& d) { swingCard(s, d, 0, 11.5); }, "swing_card.png");
    EXPECT_FALSE(same(plain, 600, 960)) << "the bar";
    const auto king = at(plain, 846, 928);  // the card that fell, face up
    EXPECT_NEAR(king[0], 176, 12);
    EXPECT_NEAR(king[1], 60, 12);
    EXPECT_NEAR(king[2], 200, 12);
    EXPECT_GT(brightIn(plain, 760, 990, 940, 1015), 5) << "the NOW caption under the card";
    const auto moved = render([&](Draw& d) { swingCard(s, d, 400, 11.5); }, "swing_card_cleared.png");
    EXPECT_TRUE(same(moved, 200, 960)) << "the bar's left end moved right";
    const auto kingMoved = at(moved, 1246, 928);
    EXPECT_NEAR(kingMoved[0], 176, 12);
}

}  // namespace
