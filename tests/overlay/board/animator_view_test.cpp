// The seat HUD and the pot bar driven by the real animator through its view.
#include <gtest/gtest.h>

#include "overlay/board/animator_view.h"
#include "tests/overlay/board/board_render_fixture.h"

namespace {

using namespace board_test;
using overlay::board::AnimatorBoardAnimation;
using overlay::board::SeatHUDRequest;

TEST(AnimatorBoardAnimation, AnswersFromTheAnimatorAndWritesItsNotes) {
    Animator animator;
    AnimatorBoardAnimation view(animator);
    EXPECT_FALSE(view.seatEntrancePending(3, 1));
    EXPECT_FALSE(view.cardCameraHide(1));
    EXPECT_FALSE(view.boardCardFlip(0, 1));

    animator.boardGrey[2] = {0, 1, 10};
    EXPECT_FLOAT_EQ(view.boardGrey(2, 11), 1);
    EXPECT_FLOAT_EQ(view.boardGrey(2, 10), 0);
    EXPECT_FLOAT_EQ(view.boardGrey(1, 11), 0);

    animator.boardCardFlips[1] = {10, 0.4, CardFlipAnimation::Kind::flip3D};
    const auto early = view.boardCardFlip(1, 10.05), late = view.boardCardFlip(1, 10.5);
    ASSERT_TRUE(early && late);
    EXPECT_FALSE(early->faceUp);
    EXPECT_TRUE(late->faceUp);

    animator.potBarTransition = PotBarTransitionAnimation{10, PotBarTransitionAnimation::Kind::exiting, 0};
    ASSERT_TRUE(view.potBarTransition(10.2));
    EXPECT_NEAR(view.potBarTransition(10.2)->first, 20, 1e-3);
    EXPECT_FALSE(view.potBarTransition(10.5));

    view.setSportsBoardOffsets(3, -7);
    EXPECT_EQ(animator.sportsBoardDy, 3);
    EXPECT_EQ(animator.sportsShelfDx, -7);
    EXPECT_GE(view.sportsAllInSeen(4, 20), 0);
    EXPECT_EQ(animator.sportsAllInSeen.count(4), 1u);
    view.clearSportsAllInSeen(4);
    EXPECT_EQ(animator.sportsAllInSeen.count(4), 0u);
}

TEST(AnimatorBoardAnimation, ALiveHandDrawsOnceTheEntrancesHavePlayed) {
    auto r = Renderer::make();
    if (!r) GTEST_SKIP() << "no GPU context";
    Animator animator;
    AnimatorBoardAnimation view(animator);
    r->animation = &view;
    RenderState state;
    state.handPhase = "preflop";
    state.pot = 300;
    state.board = {"7c", "8c", "9c"};
    state.seats = {seat(1, "Gus", 900, {"Ad", "Ac"}), seat(2, "Hal", 1500, {"Kh", "Ks"})};
    for (double t = 1; t <= 6; t += 0.5) animator.advanceFrame(state, t, 1920, 1080);
    r->now = 6;
    auto image = r->render(
        [&](BoardFrame& f) {
            overlay::board::drawSeatHUD(state.seats[0], SeatHUDRequest::forSeat(state, state.seats[0], 100, 100, 1), f);
            overlay::board::drawSeatHUD(state.seats[1], SeatHUDRequest::forSeat(state, state.seats[1], 700, 100, 1), f);
            overlay::board::drawPotBar(state, f);
        },
        "animator_live_hand.png");
    EXPECT_TRUE(near(px(image, 331, 120), cardColour("Ad")));
    EXPECT_TRUE(near(px(image, 931, 120), cardColour("Kh")));
    EXPECT_TRUE(near(px(image, 1445, 950), cardColour("7c")));
    EXPECT_EQ(px(image, 1600, 1045)[3], 255) << "the pot bar";
}

}  // namespace
