#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "overlay/moments/outs_timeline.h"

namespace {

OutsTimeline withHit(std::int64_t seatId, const std::string& card, double at) {
    OutsTimeline t;
    t.hits[seatId] = OutsTimeline::Hit{seatId, card, at};
    return t;
}

}  // namespace

TEST(OutsHitGlow, EnvelopeOverTheHitsAge) {
    const auto t = withHit(4, "Qs", 10);
    struct Case {
        double age;
        float level;
    } cases[] = {
        {-0.5, 0}, {-0.02, 0},     {0.025, 0.5},                             {0.07, 1}, {0.2, 1},
        {0.35, 1}, {1.075, 0.25},  {1.79, (0.01f / 1.45f) * (0.01f / 1.45f)}, {1.8, 0},  {5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(t.seatHitGlow(4, 10 + c.age), c.level, 1e-5) << c.age;
        EXPECT_NEAR(t.cardHitGlow("QS", 10 + c.age), c.level, 1e-5) << c.age;
    }
    EXPECT_EQ(t.seatHitGlow(5, 10.2), 0);  // no hit on that seat
}

TEST(OutsHitGlow, BoardCardGlowMatchesByKeyAndTakesTheStrongest) {
    auto t = withHit(1, "Th", 10);
    t.hits[2] = OutsTimeline::Hit{2, "10H", 11};  // the same card, a second later
    t.hits[3] = OutsTimeline::Hit{3, "9h", 10};
    // At 11.05 the first hit has faded a little and the second is still rising.
    const float first = t.seatHitGlow(1, 11.05), second = t.seatHitGlow(2, 11.05);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_FLOAT_EQ(t.cardHitGlow("10h", 11.05), std::max(first, second));
    EXPECT_FLOAT_EQ(t.cardHitGlow("tH", 11.05), std::max(first, second));
    EXPECT_EQ(t.cardHitGlow("Ts", 10.2), 0);
    EXPECT_EQ(t.cardHitGlow("", 10.2), 0);
    EXPECT_EQ(OutsTimeline{}.cardHitGlow("Th", 10.2), 0);
}

TEST(OutsHitGlow, ShakeForSixTenthsOfASecond) {
    const auto t = withHit(4, "Qs", 10);
    const auto start = t.hitShake(4, 10);
    EXPECT_NEAR(start[0], 18 * (0.65 * std::sin(0.4) + 0.35 * std::sin(1.9)), 1e-5);
    EXPECT_NEAR(start[1], 7 * std::sin(2.6), 1e-5);
    // Shakes of 9 and 13 a second sideways, 11 up and down, dying away.
    const double at = 0.25, a = (1 - at / 0.6) * std::exp(-6.5 * at), pi = std::numbers::pi;
    const auto mid = t.hitShake(4, 10 + at);
    EXPECT_NEAR(mid[0], 18 * a * (0.65 * std::sin(18 * pi * at + 0.4) + 0.35 * std::sin(26 * pi * at + 1.9)), 1e-5);
    EXPECT_NEAR(mid[1], 7 * a * std::sin(22 * pi * at + 2.6), 1e-5);
    const auto early = withHit(4, "Qs", 0);  // ages exactly as written
    for (double age : {-0.01, 0.6, 0.9}) {
        EXPECT_EQ(early.hitShake(4, age)[0], 0) << age;
        EXPECT_EQ(early.hitShake(4, age)[1], 0) << age;
    }
    EXPECT_EQ(OutsTimeline{}.hitShake(4, 10)[0], 0);
}

TEST(OutsHitGlow, AnimatingWhileAStripRevealsItsCards) {
    EXPECT_FALSE(OutsTimeline{}.isAnimating(0));
    OutsTimeline t;
    OutsTimeline::Strip strip;
    strip.entry.seat.seatId = 3;
    strip.entry.seat.outs.assign(25, "2c");
    strip.entry.seat.chop.assign(5, "3c");  // 30 cards count as 20
    strip.shownAt = 10;
    t.current[3] = strip;
    EXPECT_TRUE(t.isAnimating(11.13));
    EXPECT_FALSE(t.isAnimating(11.15));
    t.current[3].entry.seat.outs.assign(7, "2c");  // 7 cards: 0.245 + 0.44
    t.current[3].entry.seat.chop.clear();
    EXPECT_TRUE(t.isAnimating(10.68));
    EXPECT_FALSE(t.isAnimating(10.69));
    // A leaving strip plays its 0.22 s exit.
    t.current.clear();
    strip.hiddenAt = 20;
    t.leaving.push_back(strip);
    EXPECT_TRUE(t.isAnimating(20.21));
    EXPECT_FALSE(t.isAnimating(20.23));
}
