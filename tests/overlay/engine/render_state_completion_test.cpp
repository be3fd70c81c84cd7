#include <gtest/gtest.h>

#include <cmath>

#include "brand/model/brand_records.h"
#include "core/game/game_state_manager.h"
#include "core/services/config_manager.h"
#include "overlay/engine/metal_overlay_renderer.h"

namespace {

using Color = std::array<float, 4>;
const Color houseGold{0.961f, 0.78f, 0.29f, 1.0f};

void expectColor(const Color& actual, const Color& expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " channel " << i;
}

TEST(RenderStateCompletion, BrandAccentParsesSixHexDigitsAndTurnsWhiteIntoTheHouseGold) {
    struct Case {
        const char* hex;
        Color expected;
    };
    const Case cases[] = {
        {"#F5C74A", {245 / 255.f, 199 / 255.f, 74 / 255.f, 1}},
        {" \t#1a2B3c\n", {0x1a / 255.f, 0x2b / 255.f, 0x3c / 255.f, 1}},  // trimmed, any case
        {"102030", {0x10 / 255.f, 0x20 / 255.f, 0x30 / 255.f, 1}},        // "#" optional
        {"#FFFFFE", {1, 1, 254 / 255.f, 1}},                               // not quite white
        {"#FFFFFF", houseGold},
        {"##F5C74A", houseGold},  // only one "#" is dropped
        {"#F5C74", houseGold},
        {"gold", houseGold},
        {"", houseGold},
    };
    for (const auto& c : cases) expectColor(MetalOverlayRenderer::brandAccentColor(c.hex), c.expected, c.hex);
}

// Sets the overlay's settings of the shared configuration for one test and
// puts the defaults back afterwards.
class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override { GameStateManager::setCurrent(nullptr); }
    void TearDown() override {
        auto& c = ConfigManager::shared();
        c.betweenHandsBreakChipCounts.set(false);
        c.holdPotUntilHandEnds.set(false);
        c.sportsMode.set(false);
        c.broadcastSkin.set(OverlaySkin::standard);
        c.startingSoonCountdownTo.set(std::nullopt);
        c.channelLogoCenterX = c.channelLogoCenterY = c.channelLogoVertCenterX = c.channelLogoVertCenterY = -1;
        c.channelLogoScale = c.channelLogoVertScale = 1;
        c.brandAccentHex.set("#F5C74A");
        c.handTransition.set(true);
        c.handTransitionVolume.set(0.55);
        c.brandLooks.clear();
        c.brandLiveCashLookID.reset();
        c.brandLiveTournamentLookID.reset();
        GameStateManager::setCurrent(nullptr);
    }

    static BrandPlacement placement(std::string file, bool vertical, bool cuedOff = false) {
        BrandPlacement p;
        p.id = makeUuid();
        p.file = std::move(file);
        p.vertical = vertical;
        p.cuedOff = cuedOff;
        p.screens = {BrandStudioScreen::liveHand};
        return p;
    }
    static BrandLook look(BrandSuite suite, std::vector<BrandPlacement> placements) {
        BrandLook l;
        l.id = makeUuid();
        l.name = "look";
        l.suite = suite;
        l.placements = std::move(placements);
        return l;
    }
    static RenderState complete(OverlayAspect aspect, bool tournament = false) {
        MetalOverlayRenderer front(OverlayDescriptor{aspect, OverlayGameMode::holdem});
        RenderState state;
        state.tournamentEnabled = tournament;
        // Fields the completion owns start away from what it writes.
        state.cardCamSeatsHidden = true;
        state.channelLogoEnabled = false;
        state.hideFCWordmark = false;
        state.statsCardsAllowed = false;
        state.tournamentTitleEnabled = false;
        front.applyAppState(state);
        return state;
    }
};

TEST_F(AppStateTest, FillsTheRenderStateFromTheConfiguration) {
    struct Case {
        std::string name;
        std::function<void(ConfigManager&)> configure;
        OverlayAspect aspect;
        std::function<void(const RenderState&)> check;
    };
    const std::vector<Case> cases = {
        {"defaults", [](ConfigManager&) {}, OverlayAspect::horizontal,
         [](const RenderState& s) {
             EXPECT_FALSE(s.cardCamSeatsHidden);
             EXPECT_FALSE(s.breakChipCountsOnly);
             EXPECT_TRUE(s.channelLogoEnabled);
             EXPECT_TRUE(s.handTransitionEnabled);
             EXPECT_FALSE(s.holdPotUntilHandEnds);
             EXPECT_FLOAT_EQ(s.handTransitionVolume, 0.55f);
             expectColor(s.brandAccent, {245 / 255.f, 199 / 255.f, 74 / 255.f, 1}, "accent");
             EXPECT_TRUE(s.tournamentTitleEnabled);
             EXPECT_EQ(s.channelLogoCenterX, -1.f);
             EXPECT_EQ(s.channelLogoVertScale, 1.f);
             EXPECT_TRUE(s.brandPlacements.empty());
             EXPECT_TRUE(s.hideFCWordmark);
             EXPECT_TRUE(s.statsCardsAllowed);
             EXPECT_FALSE(s.sportsMode);
             EXPECT_EQ(s.skin, OverlaySkin::standard);
             EXPECT_FALSE(s.startingSoon);  // no game state manager
             EXPECT_FALSE(s.startingSoonCountdownTo);
         }},
        {"every setting changed", [](ConfigManager& c) {
             c.betweenHandsBreakChipCounts.set(true);
             c.handTransition.set(false);
             c.holdPotUntilHandEnds.set(true);
             c.handTransitionVolume.set(0.3);
             c.brandAccentHex.set("#FFFFFF");
             c.sportsMode.set(true);
             c.broadcastSkin.set(OverlaySkin::halloween);
             c.startingSoonCountdownTo.set(1.8e9);
             c.channelLogoCenterX = 0.25;
             c.channelLogoCenterY = 0.125;
             c.channelLogoScale = 1.5;
             c.channelLogoVertCenterX = 0.75;
             c.channelLogoVertCenterY = 0.0625;
             c.channelLogoVertScale = 0.5;
         },
         OverlayAspect::horizontal,
         [](const RenderState& s) {
             EXPECT_TRUE(s.breakChipCountsOnly);
             EXPECT_FALSE(s.handTransitionEnabled);
             EXPECT_TRUE(s.holdPotUntilHandEnds);
             EXPECT_FLOAT_EQ(s.handTransitionVolume, 0.3f);
             expectColor(s.brandAccent, houseGold, "white accent");
             EXPECT_TRUE(s.sportsMode);
             EXPECT_EQ(s.skin, OverlaySkin::halloween);
             ASSERT_TRUE(s.startingSoonCountdownTo);
             EXPECT_EQ(*s.startingSoonCountdownTo, 1.8e9);
             const float logo[6] = {s.channelLogoCenterX,     s.channelLogoCenterY,     s.channelLogoScale,
                                    s.channelLogoVertCenterX, s.channelLogoVertCenterY, s.channelLogoVertScale};
             const float expected[6] = {0.25f, 0.125f, 1.5f, 0.75f, 0.0625f, 0.5f};
             for (int i = 0; i < 6; ++i) EXPECT_EQ(logo[i], expected[i]) << "logo field " << i;
         }},
        {"sports mode is for the horizontal overlay only", [](ConfigManager& c) { c.sportsMode.set(true); },
         OverlayAspect::vertical, [](const RenderState& s) { EXPECT_FALSE(s.sportsMode); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.configure(ConfigManager::shared());
        c.check(complete(c.aspect));
        TearDown();
    }
}

TEST_F(AppStateTest, BrandPlacementsOfThisOrientationTakeTheTournamentTitlesPlace) {
    auto& config = ConfigManager::shared();
    auto cash = look(BrandSuite::cash, {placement("wide.png", false), placement("off.png", false, true)});
    config.brandLooks = {cash};
    config.brandLiveCashLookID = cash.id;

    auto horizontal = complete(OverlayAspect::horizontal);
    ASSERT_EQ(horizontal.brandPlacements.size(), 1u);  // the cued-off one stays off air
    EXPECT_EQ(horizontal.brandPlacements[0].file, "wide.png");
    EXPECT_FALSE(horizontal.tournamentTitleEnabled);

    auto vertical = complete(OverlayAspect::vertical);  // nothing placed on the vertical canvas
    EXPECT_EQ(vertical.brandPlacements.size(), 1u);
    EXPECT_TRUE(vertical.tournamentTitleEnabled);

    // Tournament play without tournament looks borrows the cash look, shown
    // on the tournament screen as well.
    auto tournament = complete(OverlayAspect::horizontal, true);
    ASSERT_EQ(tournament.brandPlacements.size(), 1u);
    const auto tournamentBit = std::uint8_t(1u << unsigned(BrandStudioScreen::tournament));
    EXPECT_NE(tournament.brandPlacements[0].screensMask & tournamentBit, 0);
    EXPECT_EQ(horizontal.brandPlacements[0].screensMask & tournamentBit, 0);

    // A tournament look that is not live: tournament play shows nothing.
    config.brandLooks.push_back(look(BrandSuite::tournament, {placement("event.png", false)}));
    auto bare = complete(OverlayAspect::horizontal, true);
    EXPECT_TRUE(bare.brandPlacements.empty());
    EXPECT_TRUE(bare.tournamentTitleEnabled);
}

}  // namespace
