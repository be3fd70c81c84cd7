#include <gtest/gtest.h>

#include <thread>

#include "overlay/engine/overlay_layout.h"
#include "overlay/engine/skin_palette.h"

namespace {

void expectColor(const OverlayColor& c, float r, float g, float b, float a) {
    EXPECT_NEAR(c.r, r, 1e-5);
    EXPECT_NEAR(c.g, g, 1e-5);
    EXPECT_NEAR(c.b, b, 1e-5);
    EXPECT_NEAR(c.a, a, 1e-5);
}

}  // namespace

TEST(SkinPalette, ColourConversions) {
    expectColor(colorFromHexRGB(0xFF8000, 0.5), 0.5f, 0.25098f, 0, 0.5f);
    EXPECT_EQ(colorFromHexRGB(0xAAFF8000, 0.5), colorFromHexRGB(0xFF8000, 0.5));
    EXPECT_EQ(packColorARGB32({0.5f, 0.25f, 0, 0.5f}), 0x7FFF7F00u);
    EXPECT_EQ(packColorARGB32({1, 1, 1, 0.0001f}), 0u);
    EXPECT_EQ(packColorARGB32({1, 1, 1, std::nanf("")}), 0u);
    for (std::uint32_t rgb : {0x000000u, 0x123456u, 0xFFFFFFu, 0xD4AF37u, 0x010203u})
        EXPECT_EQ(packColorARGB32(colorFromHexRGB(rgb, 1)), 0xFF000000u | rgb);
    EXPECT_EQ((SwatchColor{0xF2C14E, 1}.packed()), 0xFFF2C14Eu);
}

TEST(SkinPalette, SheetsPerSkin) {
    struct Row {
        const char* field;
        OverlayColor SkinSheet::*member;
        std::uint32_t standard, halloween;
    };
    const Row rows[] = {
        {"surfaceDeep", &SkinSheet::surfaceDeep, 0x0D1117, 0x0C0806},
        {"strokeStack", &SkinSheet::strokeStack, 0x31507D, 0xB4541A},
        {"metalLightTop", &SkinSheet::metalLightTop, 0x7A92B8, 0xF4A05A},
        {"gold", &SkinSheet::gold, 0xD4AF37, 0xFF7A1A},
        {"goldPlate100", &SkinSheet::goldPlate100, 0xFFDF73, 0xFFA24D},
        {"silverPlate60", &SkinSheet::silverPlate60, 0xA9A9A9, 0xB8A48A},
        {"statsAvatarLetter", &SkinSheet::statsAvatarLetter, 0x94A3B8, 0xC9A27E},
        {"resultHUD", &SkinSheet::resultHUD, 0x9CB3D8, 0xFF7A1A},
        {"outsHitGlow", &SkinSheet::outsHitGlow, 0xFF8C1A, 0xFFB024},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SkinSheet::standard().*row.member, colorFromHexRGB(row.standard)) << row.field;
        EXPECT_EQ(SkinSheet::halloween().*row.member, colorFromHexRGB(row.halloween)) << row.field;
    }
    const SkinSheet& standard = SkinSheet::standard();
    const SkinSheet& halloween = SkinSheet::halloween();
    EXPECT_EQ(standard.name, "House");
    EXPECT_EQ(halloween.name, "Halloween");
    EXPECT_EQ(standard.surfaceRaised, colorFromHexRGB(0x18273B, 0.95));
    EXPECT_EQ(standard.plateGradient, TextRenderer::GlyphGradient::goldPlate());
    EXPECT_EQ(halloween.plateGradient, TextRenderer::GlyphGradient::fourStop(0xFFD7A0, 0xFF7A1A, 0xB8480A, 0xFFA24D));
    EXPECT_FALSE(standard.gradeTint);
    expectColor(*halloween.gradeTint, 1, 0.42f, 0.05f, 1);
    EXPECT_EQ(standard.dealerCoinAdornment.size(), 0u);
    ASSERT_EQ(halloween.dealerCoinAdornment.size(), 2u);
    EXPECT_EQ(halloween.dealerCoinAdornment[1].size[1], 6.5f);
    EXPECT_EQ((halloween.hatchLine05), (ShaderHexRGB{0x3E, 0x1D, 0x0A}));
    EXPECT_EQ(halloween.titleRecolor.size(), 17u);
    EXPECT_EQ(halloween.recolorTitle(0x99E8B84B), 0x99FF8A2Bu);
    EXPECT_EQ(halloween.recolorTitle(0x99E8B84C), 0x99E8B84Cu);
    EXPECT_EQ(standard.recolorTitle(0xFFE8B84B), 0xFFE8B84Bu);
    EXPECT_EQ(standard.reelBookendText, 0xFFF2C75Cu);
    EXPECT_EQ(halloween.finalResults.goldText, 0xFFFFC94Du);
    for (const SkinSheet* sheet : {&standard, &halloween}) {
        EXPECT_EQ(sheet->finalResults.accentFade, (OverlayColor{0, 0, 0, 0}));
        EXPECT_EQ(sheet->story.swatches.chartLines.size(), 10u);
    }
    EXPECT_EQ(halloween.statsShowAccent.boxLeft, colorFromHexRGB(0xFF8A2B, 0.38));
    EXPECT_EQ(standard.startingSoon.scrim, colorFromHexRGB(0x030814, 0.62));
}

TEST(SkinPalette, ThreadSlotChoosesTheTheme) {
    EXPECT_EQ(&SkinTheme::current(), &SkinTheme::standard());
    OverlaySkinSlot::setCurrent(OverlaySkin::halloween);
    EXPECT_EQ(SkinTheme::currentGold(), colorFromHexRGB(0xFF7A1A));
    EXPECT_EQ(SkinTheme::currentPlateGradient().kind, TextRenderer::GlyphGradient::Kind::fourStop);
    std::thread other([] { EXPECT_EQ(&SkinTheme::current(), &SkinTheme::standard()); });
    other.join();
    OverlaySkinSlot::setCurrentRaw(7);
    EXPECT_EQ(OverlaySkinSlot::current(), OverlaySkin::standard);
    OverlaySkinSlot::setCurrent(OverlaySkin::standard);
}

TEST(SkinPalette, StoryLookups) {
    const StorySwatches& s = StorySwatches::standard();
    EXPECT_EQ(s.pairForKind("bluff"), s.bluff);
    EXPECT_EQ(s.pairForKind("Bluff"), s.tableTypes);
    EXPECT_EQ(s.pairForKind("bluff "), s.tableTypes);
    EXPECT_EQ(s.pairForKind("hot_cold"), s.hot);
    EXPECT_EQ(s.secondPairForKind("hot_cold"), s.cold);
    EXPECT_FALSE(s.secondPairForKind("table_types"));
    EXPECT_EQ(s.pairForKind("ranges"), s.rangesThreeBet);
    EXPECT_EQ(s.secondPairForKind("ranges"), s.rangesRaise);
    EXPECT_EQ(s.pairForKind("ranges_four_bet"), s.rangesFourBet);
    EXPECT_FALSE(s.secondPairForKind("ranges_four_bet"));
    EXPECT_EQ(s.playerTypeSwatch("checks"), s.rock);
    EXPECT_EQ(s.playerTypeSwatch(""), s.caller);
    EXPECT_EQ(StorySwatches::halloween().pairForKind("cooler").top.rgb, 0x5EEAD4u);
    const StoryPalette& palette = SkinSheet::standard().story;
    EXPECT_EQ(palette.chartLineColor(10), colorFromHexRGB(0xFF3D7F));
    EXPECT_EQ(palette.chartLineColor(-1), colorFromHexRGB(0x8BC34A));
    EXPECT_EQ(SkinSheet::halloween().story.chartLineColor(-11), colorFromHexRGB(0xC084FC));
}

TEST(VariantLayout, PositionsPerAspectAndMode) {
    using A = VariantLayout::Aspect;
    struct Case {
        GameMode mode;
        double width, height;
        A aspect;
        GameMode layoutMode;
        size_t boardCards;
        std::int64_t holeCards;
        float potBarY;
        LayoutPoint firstCard;
    };
    const Case cases[] = {
        {GameMode::holdem, 1920, 1080, A::horizontal, GameMode::holdem, 5, 2, 988.065f, {1400, 919.4f}},
        {GameMode::plo, 1920, 1080, A::horizontal, GameMode::holdem, 5, 2, 988.065f, {1400, 919.4f}},
        {GameMode::idle, 1920, 1080, A::horizontal, GameMode::holdem, 5, 2, 988.065f, {1400, 919.4f}},
        {GameMode::bombPotPlo, 1920, 1080, A::horizontal, GameMode::ploDouble, 10, 4, 988.065f, {1400, 855}},
        {GameMode::plo5Double, 1920, 1080, A::horizontal, GameMode::ploDouble, 10, 4, 988.065f, {1400, 855}},
        {GameMode::bombPotHoldemDouble, 1920, 1080, A::horizontal, GameMode::holdemDouble, 10, 2, 988.065f,
         {1400, 855}},
        {GameMode::holdem, 1080, 1080, A::horizontal, GameMode::holdem, 5, 2, 988.065f, {1400, 919.4f}},
        {GameMode::holdem, 1080, 1920, A::vertical, GameMode::holdem, 5, 2, 1550, {236, 1465}},
        {GameMode::ploDouble, 1080, 1920, A::vertical, GameMode::ploDouble, 10, 4, 1630, {236, 1460}},
        {GameMode::holdemDouble, 1080, 1920, A::vertical, GameMode::holdemDouble, 10, 2, 1630, {236, 1460}},
    };
    for (const Case& c : cases) {
        const VariantLayout l = VariantLayout::make(c.mode, c.width, c.height);
        SCOPED_TRACE(static_cast<int>(c.mode.value) * 10000 + c.height);
        EXPECT_EQ(l.aspect, c.aspect);
        EXPECT_EQ(l.mode, c.layoutMode);
        EXPECT_EQ(l.boardCardOrigins.size(), c.boardCards);
        EXPECT_EQ(l.modeStyle.holeCardCount, c.holeCards);
        EXPECT_EQ(l.potBarRect.y, c.potBarY);
        EXPECT_EQ(l.boardCardOrigins.front(), c.firstCard);
    }
    EXPECT_EQ(VariantLayout::verticalHoldemDouble().verticalUsableHeight, 1420.0f);
    EXPECT_EQ(VariantLayout::make(GameMode::holdem, std::nan(""), 5).aspect, A::horizontal);

    const auto ten = VariantLayout::horizontalPloDouble().boardCardOrigins;
    const auto five = VariantLayout::horizontalHoldem().boardCardOrigins;
    for (auto [k, sharedFlag] : {std::pair{0, true}, {3, false}, {9, true}})
        for (const BoardSlot& slot : VariantLayout::boardSlots(five, k, sharedFlag)) EXPECT_FALSE(slot.hidden);
    auto two = VariantLayout::boardSlots(ten, 2, true);
    EXPECT_EQ(two[0], (BoardSlot{{1400, (855 + 919.4f) / 2}, false}));
    EXPECT_EQ(two[5], (BoardSlot{{0, 0}, true}));
    EXPECT_EQ(two[2], (BoardSlot{ten[2], false}));
    EXPECT_EQ(two[7], (BoardSlot{ten[7], false}));
    EXPECT_EQ(VariantLayout::boardSlots(ten, 7, true), VariantLayout::boardSlots(ten, 5, true));
    EXPECT_EQ(VariantLayout::boardSlots(ten, 0, true), VariantLayout::boardSlots(ten, -1, true));
    EXPECT_FALSE(VariantLayout::boardSlots(ten, 0, true)[5].hidden);
    const auto folded = VariantLayout::boardSlots(ten, 0, false);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(folded[i].hidden, i >= 5) << i;
}

TEST(ActionKind, ClassifiesActionTexts) {
    const std::pair<const char*, ActionKind> cases[] = {
        {"Raise to 40", ActionKind::raise}, {"CHECK-RAISE", ActionKind::raise}, {"3-bet", ActionKind::raise},
        {"All-in", ActionKind::allIn},      {"calls", ActionKind::call},        {"Action: to call", ActionKind::waiting},
        {"sb", ActionKind::blind},          {"POSTS SB", ActionKind::blind},    {"Mucked", ActionKind::fold},
        {"", ActionKind::waiting},          {"Straddle 4", ActionKind::straddle}, {"bets 20", ActionKind::bet},
        {"checks", ActionKind::check},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(ActionKind::classify(text, false).text(), kind.text()) << text;
    EXPECT_EQ(ActionKind::classify("Raise to 40", true), ActionKind::bet);
    EXPECT_EQ(actionPillColors(ActionKind::call).first, FixedPalette::callTop);
    OverlaySkinSlot::setCurrent(OverlaySkin::halloween);
    EXPECT_EQ(actionPillColors(ActionKind::fold).second, colorFromHexRGB(0x33261C));
    OverlaySkinSlot::setCurrent(OverlaySkin::standard);
}
