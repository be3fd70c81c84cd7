#include <gtest/gtest.h>

#include "overlay/engine/hud_styles.h"
#include "overlay/engine/premium_hud_decorations.h"

using namespace overlay::hud;

TEST(ColorFromHex, DigitsCaseAndLengths) {
    EXPECT_EQ(hex("#ff8000"), (Color{1, 128 / 255.0, 0, 1}));
    EXPECT_EQ(hex("FF8000"), hex("ff8000"));
    EXPECT_EQ(audio::mixer::colorFromHex("80ff0000"), (Color{1, 0, 0, 128 / 255.0}));
    for (auto bad : {"", "#fff", "12345", "zzzzzz", "#1234567"}) EXPECT_EQ(hex(bad), (Color{0, 0, 0, 1})) << bad;
}

TEST(HUDStyles, SuitColoursEitherCase) {
    const struct {
        const char* suit;
        const char* classic;
        const char* premium;
    } cases[] = {{"h", "cc1111", "E61233"}, {"D", "cc1111", "2979FF"}, {"c", "111111", "2E7D32"},
                 {"S", "111111", "111111"}, {"", "111111", "111111"},  {"x", "111111", "111111"}};
    ClassicHUDStyle classic;
    PremiumHUDStyle premium;
    for (const auto& c : cases) {
        EXPECT_EQ(classic.rankColor(c.suit), hex(c.classic)) << c.suit;
        EXPECT_EQ(classic.suitColor(c.suit), hex(c.classic)) << c.suit;
        EXPECT_EQ(premium.rankColor(c.suit), hex(c.premium)) << c.suit;
    }
}

TEST(HUDStyles, ActionColourPairsFirstRuleWins) {
    const struct {
        const char* text;
        const char* top;
    } cases[] = {{"3-bet", "ff4a4a"},  {"ALL-IN", "ff4a4a"},   {"RE-RAISE", "ff4a4a"}, {"BET 200", "ff9d00"},
                 {"CHECK", "3bcf6d"},  {"CALL", "4a90e2"},     {"$40 TO CALL", "6b7c93"}, {"$40 CALL", "4a90e2"},
                 {"FOLD", "6b7c93"},   {"", "6b7c93"}};
    for (const auto& c : cases) EXPECT_EQ(actionColorPair(c.text).first, hex(c.top)) << c.text;
    EXPECT_EQ(actionColorPair("").second, hex("2c3645"));
    // The empty premium plate is the slate one; the classic plate ignores the text.
    PremiumHUDStyle premium;
    EXPECT_EQ(premium.actionPlate(1).layers[0].fill->stops, (std::vector<Color>{hex("6b7c93"), hex("2c3645")}));
    ClassicHUDStyle classic;
    EXPECT_EQ(classic.actionPlate("RAISE", 1).fill, classic.actionPlate("CHECK", 1).fill);
}

TEST(HUDStyles, FallbacksAndConstants) {
    ClassicHUDStyle classic;
    PremiumHUDStyle premium;
    EXPECT_EQ(classic.resolvedAvatarInitialFontName(), "TTNorms-ExtraBold");
    EXPECT_EQ(classic.resolvedAvatarInitialColor(), white(0.5));
    EXPECT_EQ(premium.resolvedAvatarInitialColor(), withOpacity(hex("7a92b8"), 0.8));
    EXPECT_EQ(premium.potPlateColor(), hex("121b29"));
    EXPECT_FALSE(classic.cardBorderColor());
    EXPECT_EQ(premium.cardGlowRadius(), 0);
    EXPECT_TRUE(classic.cardBackdrop(1).empty());
    EXPECT_TRUE(classic.shimmerDecoration(1).empty());
}

TEST(PremiumDecorations, GeometryAndMinimumWidthsAtSmallScale) {
    const double s = 0.2;
    EXPECT_EQ(premiumDropShadow(s).radius, 2);
    auto equity = premiumEquityBadge(1);
    EXPECT_EQ(equity.width, 246);
    EXPECT_EQ(equity.height, 144);
    EXPECT_EQ(equity.layers[0].polygon[2], (Point{246, 72}));
    auto action = premiumActionPlate("", 1);
    EXPECT_EQ(action.width, 810);
    EXPECT_EQ(action.height, 135);
    EXPECT_EQ(premiumEquityBadge(s).layers[1].stroke->width, 1);
    EXPECT_EQ(premiumAvatarBadge(s, 100, 100, 50).layers[1].stroke->width, 1);
    EXPECT_EQ(premiumActionPlate("CALL", s).layers[2].stroke->width, 1);
    EXPECT_EQ(premiumCardBackdrop(s).layers[1].stroke->width, 0.5);
    // The sweep runs from 40 to 1790 (centres) across the plate.
    auto start = premiumShimmerDecoration(1, 0), end = premiumShimmerDecoration(1, 1);
    EXPECT_DOUBLE_EQ(start.origin.x + start.width / 2, 40);
    EXPECT_DOUBLE_EQ(end.origin.x + end.width / 2, 1790);
}

TEST(PremiumDecorations, HatchTileIsQuantisedAndCached) {
    auto a = hatchTile(1.004);
    const int renders = hatchTileRenderCount();
    auto b = hatchTile(0.996);
    EXPECT_EQ(hatchTileRenderCount(), renders);
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(a.image->width, 96);
    // Background and line colours are both present.
    bool background = false, line = false;
    for (size_t i = 0; i + 3 < a.image->pixels.size(); i += 4) {
        const auto* p = &a.image->pixels[i];  // BGRA
        background |= p[2] == 11 && p[1] == 16 && p[0] == 23;
        line |= p[2] > 15;
    }
    EXPECT_TRUE(background);
    EXPECT_TRUE(line);
    auto half = hatchTile(0.5);
    EXPECT_EQ(half.image->width, 48);
    EXPECT_EQ(hatchTileRenderCount(), renders + 1);
}
