#include <gtest/gtest.h>

#include <cmath>

#include "overlay/animator/animation_descriptors.h"

TEST(AnimationDescriptors, ScalarCurvesAndZeroDuration) {
    ScalarAnimation jump{10, 20, 5, 0, 1, AnimationCurve::linear};
    EXPECT_EQ(jump.value(6.0), 10);       // until startTime + delay
    EXPECT_EQ(jump.value(6.000001), 20);  // then straight to the end
    ScalarAnimation inOut{0, 100, 0, 1, 0, AnimationCurve::easeInOut};
    EXPECT_DOUBLE_EQ(inOut.value(0.5), 50);
    ScalarAnimation spring{0, 100, 0, 1, 0, AnimationCurve::spring};
    EXPECT_NEAR(spring.value(0.58), 110, 0.5);
    ScalarAnimation out{0, 100, 0, 1, 0, AnimationCurve::easeOut};
    EXPECT_DOUBLE_EQ(out.value(0.5), 75);
    EXPECT_EQ(out.value(-1), 0);
    EXPECT_EQ(out.value(2), 100);
}

TEST(AnimationDescriptors, CardFlipPoses) {
    using K = CardFlipAnimation::Kind;
    // 30 % into a flip the card is edge-on and still face down.
    auto edge = CardFlipAnimation::pose(K::flip3D, 0.3, 0, 1);
    EXPECT_NEAR(edge.xScale, 0, 1e-6);
    EXPECT_FALSE(edge.faceUp);
    // At half time it turns face up, about 41° on the way back.
    auto half = CardFlipAnimation::pose(K::flip3D, 0.5, 0, 1);
    EXPECT_TRUE(half.faceUp);
    const double x = 1 - std::pow(0.5, 1.8);
    const double angle = 90 - 90 * (x - 0.55) / 0.3;
    EXPECT_NEAR(angle, 41, 1.5);
    EXPECT_GT(half.xScale, 0.7f);
    // An unflip shows its face until half time.
    EXPECT_TRUE(CardFlipAnimation::pose(K::unflip3D, 0.2, 0, 1).faceUp);
    EXPECT_FALSE(CardFlipAnimation::pose(K::unflip3D, 0.7, 0, 1).faceUp);
    // A pop-in before its start has nothing to draw.
    auto before = CardFlipAnimation::pose(K::popIn, -0.1, 0, 0.4);
    EXPECT_EQ(before.xScale, 0);
    EXPECT_EQ(before.yScale, 0);
    EXPECT_EQ(CardFlipAnimation::pose(K::popIn, 1, 0, 0.4).xScale, 1);
    // Identity outside the run; a running turn moves the pivot nowhere.
    auto id = CardFlipAnimation::transform(K::flip3D, -1, 50, 70, 800, 0, 1);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(id[c][r], c == r ? 1 : 0);
    auto m = CardFlipAnimation::transform(K::flip3D, 0.2, 50, 70, 800, 0, 1);
    const float px = m[0][0] * 50 + m[1][0] * 70 + m[3][0];
    const float w = m[0][3] * 50 + m[1][3] * 70 + m[3][3];
    EXPECT_NEAR(px / w, 50, 1e-3);
}

TEST(AnimationDescriptors, BoardBulkFlips) {
    using D = BoardBulkFlipAnimation::Direction;
    // A river-first flip ignores its stored duration: 0.3 s after the slot delay.
    auto river = BoardBulkFlipAnimation::pose(4, D::riverFirst, 0.3, 0, 0.5);
    EXPECT_EQ(river.opacity, 0);
    EXPECT_FLOAT_EQ(river.height, 0.4f);
    // The flop's first card leaves last: 0.32 s after the river.
    EXPECT_EQ(BoardBulkFlipAnimation::pose(0, D::riverFirst, 0.32, 0, 0.5).opacity, 1);
    EXPECT_EQ(BoardBulkFlipAnimation::pose(0, D::riverFirst, 0.62, 0, 0.5).opacity, 0);
    EXPECT_EQ(BoardBulkFlipAnimation::pose(5, D::riverFirst, 0.32, 0, 0.5).opacity, 1);  // second board's slot 0
    // Out-of-range slots flip without delay.
    for (int slot : {-1, 10, 99}) EXPECT_EQ(BoardBulkFlipAnimation::pose(slot, D::riverFirst, 0.3, 0, 0.5).opacity, 0);
    // Flop first: the back unfolds, then the face.
    auto early = BoardBulkFlipAnimation::pose(0, D::flopFirst, 0.05, 0, 0.5);
    EXPECT_TRUE(early.showsBack);
    EXPECT_LT(early.width, 0);
    auto late = BoardBulkFlipAnimation::pose(0, D::flopFirst, 0.45, 0, 0.5);
    EXPECT_FALSE(late.showsBack);
}

TEST(AnimationDescriptors, BadgesSeatsAndSlides) {
    auto drop = BadgeEntranceAnimation::pose(BadgeEntranceAnimation::Direction::dropDown, 0, 0, 0.35);
    EXPECT_EQ(drop.offset, -20);
    EXPECT_EQ(drop.opacity, 0);
    auto done = BadgeEntranceAnimation::pose(BadgeEntranceAnimation::Direction::popUp, 1, 0, 0.35);
    EXPECT_EQ(done.scale, 1);
    auto exit = BadgeExitAnimation::pose(BadgeExitAnimation::Kind::popOut, 0.125, 0, 0.25);
    ASSERT_TRUE(exit);
    EXPECT_FLOAT_EQ(exit->displacement, -5);
    EXPECT_FALSE(BadgeExitAnimation::pose(BadgeExitAnimation::Kind::slideOut, 0.25, 0, 0.25));

    // Part 1 of the third seat of a group starts 0.35 s in, at x = −396.
    auto part1 = SeatEntranceAnimation::partPose(1, 2, 0.35, 0);
    EXPECT_EQ(part1.xOffset, -396);
    EXPECT_EQ(part1.opacity, 0);
    EXPECT_GT(SeatEntranceAnimation::partPose(1, 2, 0.5, 0).opacity, 0);
    auto rest = SeatEntranceAnimation::partPose(9, 0, 0, 0);
    EXPECT_EQ(rest.scale, 1);
    EXPECT_EQ(SeatEntranceAnimation::partPose(4, 0, 0, 0).scale, 0.5f);

    auto slide = SlideOutLeftAnimation::pose(SlideOutDirection::right, 0.25 + 0.2, 0, 0.5, 0.2);
    EXPECT_FLOAT_EQ(slide.xOffset, 120);
    EXPECT_FLOAT_EQ(slide.opacity, 0.75f);
    EXPECT_EQ(SlideOutLeftAnimation::pose(SlideOutDirection::left, 5, 0, 0.5, 0).xOffset, -480);
}

TEST(AnimationDescriptors, PotBarPopupAndWipe) {
    using K = PotBarTransitionAnimation::Kind;
    // Without a drop the entry overshoots upwards near 0.29 s.
    auto peak = PotBarTransitionAnimation::pose(K::entering, 0.29, 0, 0);
    EXPECT_NEAR(peak.first, -8, 0.5);
    EXPECT_EQ(PotBarTransitionAnimation::pose(K::entering, 0.5, 0, 0).first, 0);
    EXPECT_EQ(PotBarTransitionAnimation::pose(K::exiting, 0.3, 0, 240).first, 240);

    auto popup = StatsPopupTransitionAnimation::pose(StatsPopupTransitionAnimation::Kind::entering, 0, 0);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->offset, -40);
    EXPECT_FALSE(StatsPopupTransitionAnimation::pose(StatsPopupTransitionAnimation::Kind::exiting, 0.4, 0));

    EXPECT_FLOAT_EQ(slideInFrame(10.65, 1920, 1080, 10), 2879);
    EXPECT_FLOAT_EQ(slideInFrame(9, 1920, 1080, 10), -162);
    EXPECT_EQ(slideInFrame(NAN, 1920, 1080, 10), -162);
    EXPECT_EQ(slideInSpeed(NAN, 1920, 1080, 10), slideInSpeed(10, 1920, 1080, 10));
    EXPECT_LE(slideInSpeed(10.3, 1e9f, 1080, 10), 420);
}

TEST(AnimationDescriptors, StingerTimings) {
    struct Case {
        std::optional<StingerKind> stinger;
        double end, lifetime;
    };
    const Case cases[] = {{std::nullopt, 0.65, 0.9},
                          {StingerKind::signature, 0.5, 0.75},
                          {StingerKind::wipe, 0.8, 1.05},
                          {StingerKind::supernova, 4.25, 4.5},
                          {StingerKind::iris, 41.0 / 30, 97.0 / 60}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(StingerTiming::end(c.stinger), c.end);
        EXPECT_NEAR(StingerTiming::lifetime(c.stinger), c.lifetime, 1e-12);
    }
    EXPECT_FALSE(StingerTiming::cut(std::nullopt));
    EXPECT_EQ(*StingerTiming::cut(StingerKind::supernova), 1.85);
    EXPECT_FALSE(StingerTiming::supernovaGlow(0.3));
    EXPECT_NEAR(*StingerTiming::supernovaGlow(1.07), 0.5, 1e-9);
    EXPECT_FALSE(StingerTiming::supernovaGlow(1.85));
}

TEST(StingerClips, PickRotatesOnlyReadyClips) {
    StingerClips clips;
    EXPECT_FALSE(clips.pick(StingerClips::Toward::live));
    clips.setReady(StingerKind::iris, true);
    EXPECT_EQ(clips.pick(StingerClips::Toward::live), StingerKind::iris);
    EXPECT_FALSE(clips.pick(StingerClips::Toward::live));  // cards is not ready: rotation stays
    clips.setReady(StingerKind::cards, true);
    EXPECT_EQ(clips.pick(StingerClips::Toward::live), StingerKind::cards);
    EXPECT_EQ(clips.pick(StingerClips::Toward::live), StingerKind::iris);
    EXPECT_EQ(stingerName(StingerKind::supernova), "supernova");
}
