#include "overlay/engine/motion_score.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Expected {
    const char* name;
    int start;
    int frames;
};

void expectBeats(const MotionScore& score, std::initializer_list<Expected> expected) {
    ASSERT_EQ(score.beats.size(), expected.size());
    size_t i = 0;
    for (const Expected& e : expected) {
        const MotionBeat& b = score.beats[i++];
        EXPECT_EQ(b.name, e.name) << "position " << i - 1;
        EXPECT_EQ(b.start, e.start) << e.name;
        EXPECT_EQ(b.frames, e.frames) << e.name;
    }
}

MotionPart simple(const char* name, MotionRole role, MotionMechanism mechanism, double size = 0) {
    MotionPart p;
    p.name = name;
    p.role = role;
    p.mechanism = mechanism;
    p.size = size;
    return p;
}

}  // namespace

TEST(MotionScore, BuiltInScoresComposeInPlacementOrder) {
    const MotionScore duel = MotionScore::duel(50, 560, 30);
    expectBeats(duel, {{"spine", 0, 7}, {"floor", 2, 4}, {"open", 0, 9}, {"walls", 3, 28}, {"flare", 12, 2},
                       {"plinth", 12, 12}, {"players", 28, 10}, {"odds", 36, 6}, {"count", 38, 17}, {"names", 15, 9}});
    const std::vector<std::pair<std::string, int>> impacts{{"odds", 42}, {"count", 55}};
    EXPECT_EQ(duel.impacts, impacts);
    EXPECT_EQ(duel.exitFrames, 6);

    const MotionScore at60 = MotionScore::duel(50, 560, 60);
    EXPECT_EQ(at60.beat("walls")->start, 6);
    EXPECT_EQ(at60.beat("walls")->frames, 56);
    EXPECT_EQ(at60.beat("count")->start, 76);
    EXPECT_EQ(at60.beat("count")->frames, 34);
    EXPECT_EQ(at60.exitFrames, 12);

    expectBeats(MotionScore::midHandCards(5, 50, 300, 640, 30),
                {{"edges", 0, 11}, {"foot", 2, 11}, {"block", 0, 11}, {"player", 2, 10}, {"odds", 7, 6},
                 {"count", 9, 17}, {"words", 7, 9}, {"cards0", 14, 8}, {"cards1", 16, 8}, {"cards2", 18, 8},
                 {"rule", 26, 2}});

    const MotionScore pillars = MotionScore::midHandPillars({50, 30}, 300, 30);
    expectBeats(pillars, {{"pillar0", 0, 10}, {"pillar1", 2, 10}, {"figure0", 5, 10}, {"figure1", 7, 10},
                          {"count0", 2, 17}, {"count1", 4, 15}, {"name0", 2, 7}, {"name1", 4, 7}});
    const std::vector<std::pair<std::string, int>> pillarImpacts{{"count0", 19}, {"count1", 19}};
    EXPECT_EQ(pillars.impacts, pillarImpacts);
}

TEST(MotionScore, UnknownTiesAndCycles) {
    using R = MotionRole;
    using M = MotionMechanism;
    MotionPart a = simple("a", R::value, M::fade);
    a.after = {"nowhere"};
    a.with = "ghost";
    a.at = MotionPart::At{"missing", 0.5};
    MotionPart b = simple("b", R::value, M::fade);
    const MotionScore lone = MotionScore::compose(MotionClass::midHand, {a, b}, MotionClock{30});
    expectBeats(lone, {{"a", 0, 4}, {"b", 2, 4}});  // role default, then the stagger

    MotionPart x = simple("x", R::surface, M::fade);
    MotionPart y = simple("y", R::surface, M::fade);
    x.after = {"y"};
    y.after = {"x"};
    // x sorts first and is placed first; y follows x.
    expectBeats(MotionScore::compose(MotionClass::midHand, {x, y}, MotionClock{30}), {{"x", 0, 4}, {"y", 5, 4}});
}

TEST(MotionScore, QueriesAtKeyTimes) {
    const MotionScore duel = MotionScore::duel(50, 560, 30);
    const double f = 1.0 / 30;
    // count: 38 / 17 → ends at frame 55.
    for (int frame = 38; frame < 55; ++frame) EXPECT_LT(duel.countedValue("count", 100, frame * f), 100);
    EXPECT_EQ(duel.countedValue("count", 100, 55 * f), 100);
    EXPECT_EQ(duel.countedValue("count", -40, 55 * f), -40);
    EXPECT_LE(duel.countedValue("count", -40, 50 * f), -1);
    EXPECT_GE(duel.countedValue("count", -40, 54.9 * f), -39);
    EXPECT_EQ(duel.countedValue("count", 0, 40 * f), 0);
    EXPECT_EQ(duel.countedValue("nothing", 7, 0), 7);

    // odds: slam 36 / 6, end 42.
    EXPECT_FLOAT_EQ(duel.slamScale("odds", 1.45f, 30 * f), 1.45f);
    EXPECT_NEAR(duel.slamScale("odds", 1.45f, 41.99 * f), 1.0, 0.01);
    EXPECT_FLOAT_EQ(duel.slamScale("odds", 1.45f, 42 * f), 0.96f);
    EXPECT_FLOAT_EQ(duel.slamScale("odds", 1.45f, 46 * f), 1.0f);

    EXPECT_EQ(duel.progress("walls", 0), 0);
    EXPECT_GT(duel.progress("walls", 3 * f), 0);
    EXPECT_EQ(duel.progress("walls", 31 * f), 1);
    EXPECT_EQ(duel.progress("spine", -1), duel.progress("spine", 0));
    EXPECT_EQ(duel.progress("nothing", 0), 1);
    EXPECT_GT(duel.overshoot("walls", 25 * f), 0);  // the settle swings past its rest value
    EXPECT_TRUE(duel.hasStarted("nothing", 0));
    EXPECT_FALSE(duel.hasEnded("nothing", -0.1));

    EXPECT_FLOAT_EQ(duel.pushScale(0), 0.8f);
    EXPECT_NEAR(duel.pushScale(1.5), 1.0175, 1e-6);
    EXPECT_NEAR(duel.pushScale(6), 1.07, 1e-6);
    EXPECT_NEAR(duel.pushScale(60), 1.07, 1e-6);

    EXPECT_FLOAT_EQ(duel.impactPulse(-1, 0.04f), 1.0f);
    EXPECT_GT(duel.impactPulse(2 * f, 0.04f), 1.0f);
    EXPECT_FLOAT_EQ(duel.impactPulse(9 * f, 0.04f), 1.0f);
}

TEST(MotionScore, Curves) {
    using K = MotionCurve::Kind;
    EXPECT_DOUBLE_EQ(MotionCurve::of(K::out).value(0.5), 0.875);
    EXPECT_DOUBLE_EQ(MotionCurve::of(K::in).value(0.5), 0.125);
    EXPECT_DOUBLE_EQ(MotionCurve::of(K::inOut).value(0.25), 0.0625);
    EXPECT_DOUBLE_EQ(MotionCurve::of(K::outHard).value(1), 1);
    EXPECT_DOUBLE_EQ(MotionCurve::of(K::linear).value(std::nan("")), 0);
    auto peak = [](const MotionCurve& c) {
        double best = 0;
        for (int i = 0; i <= 10000; ++i) best = std::max(best, c.value(i / 10000.0));
        return best;
    };
    EXPECT_NEAR(peak(MotionCurve::settle(0.05)), 1.05, 1e-4);
    EXPECT_NEAR(peak(MotionCurve::settle(0.2)), 1.06, 1e-4);  // limited to 0.06
    EXPECT_NEAR(MotionCurve::settle(-1).value(0.5), MotionCurve::of(K::out).value(0.5), 1e-6);
    EXPECT_DOUBLE_EQ(MotionCurve::settle(0.05).value(1), 1);
    EXPECT_DOUBLE_EQ(MotionCurve::settle(0.05).value(0), 0);
}

TEST(MotionScore, TrailGhosts) {
    MotionScore score;
    score.clock = MotionClock{30};
    score.beats.push_back(MotionBeat{"slide", MotionRole::surface, MotionMechanism::trace, 0, 10,
                                     MotionCurve::of(MotionCurve::Kind::linear), 0});
    // Linear over 10 frames: each frame moves 1/11 of the distance.
    const double t = 5.0 / 30;
    const auto ghosts = score.trail("slide", 440, t);  // 40 points in the last frame
    ASSERT_EQ(ghosts.size(), 3u);
    EXPECT_NEAR(ghosts[0].offset, 6.6667, 1e-3);
    EXPECT_NEAR(ghosts[2].offset, 20, 1e-3);
    EXPECT_NEAR(ghosts[0].alpha, 0.315, 1e-6);
    EXPECT_NEAR(ghosts[2].alpha, 0.105, 1e-6);
    EXPECT_TRUE(score.trail("slide", 110, t).empty());  // 10 points
    EXPECT_EQ(score.trail("slide", 1100, t).size(), 5u);
    EXPECT_LT(score.trail("slide", -440, t)[0].offset, 0);
    EXPECT_TRUE(score.trail("slide", 440, 1).empty());  // ended
}

TEST(MotionScore, CardGroups) {
    EXPECT_EQ(MotionScore::cardGroup(7, 10), std::make_pair(3, 1));
    EXPECT_EQ(MotionScore::cardGroup(9, 10), std::make_pair(4, 1));
    EXPECT_EQ(MotionScore::cardGroupCount(10), 5);
    EXPECT_EQ(MotionScore::cardGroupCount(11), 6);
    EXPECT_EQ(MotionScore::cardGroupCount(40), 6);
    EXPECT_EQ(MotionScore::cardGroupCount(2), 1);
    EXPECT_EQ(MotionScore::cardGroupCount(0), 1);
}

TEST(MotionScore, SwitchesAreExactlyOne) {
    setenv("FC_SPORTS_BIG", " 1", 1);
    setenv("FC_SPORTS_DATA", "1", 1);
    setenv("FC_FACEOFF_SCORED", "true", 1);
    unsetenv("FC_FACEOFF_DATA");
    EXPECT_FALSE(sportsFlag("FC_SPORTS_BIG"));
    EXPECT_FALSE(sportsFlag("FC_FACEOFF_SCORED"));
    EXPECT_TRUE(sportsFlag("FC_FACEOFF_DATA"));  // falls back to FC_SPORTS_DATA
    setenv("FC_SPORTS_BIG", "1", 1);
    EXPECT_FALSE(sportsFlag("FC_SPORTS_BIG"));  // read once
}
