#include <gtest/gtest.h>

#include "overlay/animator/stinger_choice.h"
#include "overlay/animator/stinger_pacing.h"

namespace {
struct StingerChoice : ::testing::Test {
    StingerPacing pacing;
    StingerClips clips;
    bool supernovaDefault = true, sportsTransitions = false;
    std::vector<std::string> logged;

    StingerChoiceServices services() {
        StingerChoiceServices s;
        s.pacing = &pacing;
        s.clips = &clips;
        s.bombPotSupernova = [this] { return supernovaDefault; };
        s.sportsTransitions = [this] { return sportsTransitions; };
        s.log = [this](const std::string& line) { logged.push_back(line); };
        return s;
    }
    std::optional<StingerKind> choose(bool live, bool bombPot, double now, bool sports = false) {
        return chooseStinger(live, bombPot, sports, now, services());
    }
};
constexpr double kMinute = 60;
}  // namespace

TEST_F(StingerChoice, BombPotSupernovaIsRationed) {
    clips.setReady(StingerKind::supernova, true);
    clips.setReady(StingerKind::wipe, true);
    EXPECT_EQ(choose(true, true, 1000), StingerKind::supernova);  // first bomb pot
    EXPECT_EQ(choose(false, true, 1000), std::nullopt);           // never toward the break

    struct Case {
        const char* name;
        std::optional<double> lastHandAgo;
        bool lastWasBombPot;
        std::optional<double> lastSupernovaAgo;
        bool sports;
        std::optional<StingerKind> want;
    } cases[] = {
        {"bomb pot 20 min after a bomb pot", 20 * kMinute, true, 20 * kMinute, false, std::nullopt},
        {"same, sports transitions on", 20 * kMinute, true, 20 * kMinute, true, StingerKind::wipe},
        {"50 min after, 8 min after a supernova", 50 * kMinute, true, 8 * kMinute, false, std::nullopt},
        {"after a plain hand, 12 min after a supernova", 1 * kMinute, false, 12 * kMinute, false,
         StingerKind::supernova},
    };
    for (const auto& c : cases) {
        StingerPacing fresh;
        const double now = 100000;
        if (c.lastSupernovaAgo) fresh.noteHandStart(now - *c.lastSupernovaAgo, true, true);
        if (c.lastHandAgo) fresh.noteHandStart(now - *c.lastHandAgo, c.lastWasBombPot, false);
        sportsTransitions = c.sports;
        auto s = services();
        s.pacing = &fresh;
        EXPECT_EQ(chooseStinger(true, true, false, now, s), c.want) << c.name;
    }
    EXPECT_TRUE(logged.empty());
}

TEST_F(StingerChoice, ClipsNotReadyFallThroughAndLog) {
    sportsTransitions = true;
    EXPECT_EQ(choose(true, true, 10), std::nullopt);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0],
              "[NativeOverlay] [Stinger] supernova not ready at the bomb pot's deal \u2014 playing the usual "
              "transition");
    EXPECT_EQ(logged[1], "[NativeOverlay] [Stinger] wipe not ready at the boundary \u2014 playing the band");
    clips.setReady(StingerKind::signature, true);
    EXPECT_EQ(choose(false, false, 10), StingerKind::signature);

    logged.clear();
    sportsTransitions = false;
    supernovaDefault = false;
    clips.setReady(StingerKind::supernova, true);
    EXPECT_EQ(choose(true, true, 10), std::nullopt);  // the operator switched the supernova off
    EXPECT_EQ(choose(true, false, 10), std::nullopt);
    EXPECT_TRUE(logged.empty());
}

TEST_F(StingerChoice, SportsLookFollowsTheClipRotation) {
    sportsTransitions = true;
    clips.setReady(StingerKind::supernova, true);
    EXPECT_EQ(choose(true, true, 10, true), std::nullopt);  // iris not ready
    clips.setReady(StingerKind::iris, true);
    clips.setReady(StingerKind::cards, true);
    EXPECT_EQ(choose(true, true, 10, true), StingerKind::iris);
    EXPECT_EQ(choose(true, true, 10, true), StingerKind::cards);
    clips.setReady(StingerKind::shutter, true);
    EXPECT_EQ(choose(false, false, 10, true), StingerKind::shutter);
    EXPECT_TRUE(logged.empty());
}
