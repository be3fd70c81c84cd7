#include "core/services/config_manager.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigManagerOverlaySettings, DefaultsAreThoseOfConfigJson) {
    const ConfigManager c;
    EXPECT_FALSE(c.betweenHandsBreakChipCounts.get());
    EXPECT_FALSE(c.holdPotUntilHandEnds.get());
    EXPECT_FALSE(c.sportsMode.get());
    EXPECT_EQ(c.broadcastSkin.get(), OverlaySkin::standard);
    EXPECT_FALSE(c.startingSoonCountdownTo.get());
    const double logo[6] = {c.channelLogoCenterX,     c.channelLogoCenterY,     c.channelLogoScale,
                            c.channelLogoVertCenterX, c.channelLogoVertCenterY, c.channelLogoVertScale};
    const double expected[6] = {-1, -1, 1, -1, -1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(logo[i], expected[i]) << i;
    EXPECT_EQ(c.brandAccentHex.get(), "#F5C74A");
    EXPECT_TRUE(c.handTransition.get());
    EXPECT_EQ(c.handTransitionVolume.get(), 0.55);
    EXPECT_TRUE(c.brandLooks.empty());
}

BrandPlacement placement(const std::string& file, std::set<BrandStudioScreen> screens, bool cuedOff = false) {
    BrandPlacement p;
    p.id = makeUuid();
    p.file = file;
    p.screens = std::move(screens);
    p.cuedOff = cuedOff;
    return p;
}

BrandLook look(BrandSuite suite, std::vector<BrandPlacement> placements) {
    BrandLook l;
    l.id = makeUuid();
    l.suite = suite;
    l.placements = std::move(placements);
    return l;
}

std::vector<std::string> files(const std::vector<BrandPlacement>& placements) {
    std::vector<std::string> names;
    for (const auto& p : placements) names.push_back(p.file);
    return names;
}

TEST(ConfigManagerBrandLooks, LivePlacementsPerKindOfPlay) {
    using S = BrandStudioScreen;
    ConfigManager c;
    const auto cash = look(BrandSuite::cash, {placement("a", {S::liveHand}), placement("b", {S::statsCards}),
                                              placement("off", {S::liveHand}, true)});
    c.brandLooks = {cash};
    EXPECT_TRUE(c.livePlacements(false).empty());  // nothing live yet

    c.brandLiveCashLookID = "00000000-0000-0000-0000-000000000000";  // names no look
    EXPECT_TRUE(c.livePlacements(false).empty());

    c.brandLiveCashLookID = cash.id;
    EXPECT_EQ(files(c.livePlacements(false)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(files(c.placementsForScreen(BrandSuite::cash)), (std::vector<std::string>{"a", "b"}));

    // Tournament play without tournament looks borrows the live cash look;
    // its live-hand placements are shown on the tournament screen too (in the
    // copy only).
    const auto borrowed = c.livePlacements(true);
    ASSERT_EQ(files(borrowed), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(borrowed[0].screens, (std::set<S>{S::liveHand, S::tournament}));
    EXPECT_EQ(borrowed[1].screens, (std::set<S>{S::statsCards}));
    EXPECT_EQ(c.brandLooks[0].placements[0].screens, (std::set<S>{S::liveHand}));

    // Any tournament look of its own ends the borrowing, live or not.
    const auto event = look(BrandSuite::tournament, {placement("event", {S::tournament})});
    c.brandLooks.push_back(event);
    EXPECT_TRUE(c.placementsForScreen(BrandSuite::tournament).empty());
    c.brandLiveTournamentLookID = event.id;
    EXPECT_EQ(files(c.livePlacements(true)), (std::vector<std::string>{"event"}));
    EXPECT_EQ(files(c.livePlacements(false)), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
