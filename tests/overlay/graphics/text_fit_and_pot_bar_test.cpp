#include <gtest/gtest.h>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"
#include "overlay/engine/overlay_colors.h"
#include "overlay/graphics/pot_bar.h"
#include "overlay/graphics/text_sprites.h"

namespace {

TEST(TextSprites, TitleFontRule) {
    EXPECT_FALSE(titleFontOverride("RIVER", 12.9, 0.8f));
    auto t = titleFontOverride("RIVER", 45, 0.8f);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->first, "FeltcastDrive-TitleBold");
    EXPECT_EQ(t->second, 36);
    EXPECT_EQ(titleFontOverride("RIVER", 45, 0.81f)->second, 36);
    EXPECT_TRUE(titleFontOverride("RIVER", 13, 0.8f));
    EXPECT_FALSE(titleFontOverride("2ND", 40, 0.8f));
    EXPECT_FALSE(titleFontOverride("\xD9\xA3 PLACE", 40, 0.8f));  // Arabic-Indic three
    EXPECT_FALSE(titleFontOverride("!?", 40, 0.8f));
    const float ratio = titleFontRatio();
    EXPECT_GE(ratio, 0.6f);
    EXPECT_LE(ratio, 1.0f);
}

TEST(TextSprites, SportsTextColours) {
    EXPECT_EQ(sportsTextColor(0xFFFFFFFF), 0xFF1E3554u);
    // The accents are the engine palette's colours as packColorARGB32 packs them.
    EXPECT_EQ(sportsTextColor(0xFFFF0000), packColorARGB32(OverlayColors::lossRed));
    EXPECT_EQ(sportsTextColor(0x80F2C14E), 0x80000000u | (packColorARGB32(OverlayColors::gold) & 0xFFFFFF));
    EXPECT_EQ(sportsTextColor(0xFF20D060), packColorARGB32(OverlayColors::winGreen));
}

TEST(TextSprites, WidthCacheAndNameFitting) {
    const float w = measureTextWidthCached("HOLD'EM", std::nullopt, 40, 0);
    EXPECT_GT(w, 40);
    EXPECT_GT(measureTextWidthCached("HOLD'EM", std::nullopt, 40, 3), w + 6 * 3);  // spacing after each character
    // The cache is emptied only when a store finds more than 512 entries.
    for (int i = 0; textWidthCacheCount() < 513; ++i) measureTextWidthCached("w" + std::to_string(i));
    EXPECT_EQ(textWidthCacheCount(), 513u);
    measureTextWidthCached("one more");
    EXPECT_EQ(textWidthCacheCount(), 1u);

    EXPECT_EQ(shortestFloatText(40), "40.0");
    EXPECT_EQ(shortestFloatText(0.72f), "0.72");

    const auto fits = fitNameToWidth("ADA", 46, 2, 298, 0.72f);
    EXPECT_EQ(fits.text, "ADA");
    EXPECT_EQ(fits.scale, 1);
    // Find the longest name that still fits at 72 %, then one character more.
    std::string name = "M";
    while (measureTextWidthCached(name + "M", std::nullopt, 46, 2) * 0.72f <= 298) name += "M";
    auto kept = fitNameToWidth(name, 46, 2, 298, 0.72f);
    EXPECT_EQ(kept.text, name);
    EXPECT_GE(kept.scale, 0.72f);
    auto cut = fitNameToWidth(name + "M", 46, 2, 298, 0.72f);
    EXPECT_NE(cut.text.find("\u2026"), std::string::npos);
    EXPECT_LE(measureTextWidthCached(cut.text, std::nullopt, 46, 2) * cut.scale, 298.01f);
    auto single = fitNameToWidth("W", 46, 2, 5, 0.72f);
    EXPECT_EQ(single.text, "W\u2026");
    EXPECT_FLOAT_EQ(single.scale, 0.72f);
    EXPECT_EQ(fitMomentName("ada", false, true).text, "ADA");
}

TEST(PotBar, LayoutChoiceAndFrames) {
    RenderState s;
    s.boards = {{"As"}, {"Kd"}};
    s.gameMode = "holdem";
    EXPECT_EQ(&PotBar::chooseLayout(s, 1080, 1080), &PotBar::landscapeSingle());
    s.runItTwice = true;
    EXPECT_EQ(&PotBar::chooseLayout(s, 1920, 1080), &PotBar::landscapeDouble());
    s.runItTwice = false;
    s.gameMode = "plo";
    EXPECT_EQ(&PotBar::chooseLayout(s, 1080, 1920), &PotBar::verticalDouble());
    auto f = PotBar::frame(s, 1080, 1920);
    EXPECT_FLOAT_EQ(f.x, 170);
    EXPECT_FLOAT_EQ(f.y, 1630);
    EXPECT_FLOAT_EQ(f.width, 740);
    EXPECT_FLOAT_EQ(f.height, 80);
    s.boards.clear();
    f = PotBar::frame(s, 1920, 1080);
    EXPECT_FLOAT_EQ(f.x, 1326);
    EXPECT_FLOAT_EQ(f.width, 574);

    auto sq = PotBar::landscapeSingle().squared();
    EXPECT_FLOAT_EQ(sq.trapNW[0], 1338);
    EXPECT_FLOAT_EQ(sq.trapSE[0], 1888);
    EXPECT_FLOAT_EQ(sq.hatchSW[0], 1340);
    EXPECT_FLOAT_EQ(sq.hatchNE[0], 1886);
    auto moved = PotBar::landscapeSingle().offsetBy(-10, 5);
    EXPECT_FLOAT_EQ(moved.cardCenters[0][0], 1435);
    EXPECT_FLOAT_EQ(moved.textCenterY, 1024.032f);

    Animator a;
    a.sportsShelfAlpha = 1;
    const float full = PotBar::shelfShift(true, false, a, PotBar::landscapeSingle());
    EXPECT_NEAR(full, -55.44f, 0.01f);
    a.sportsShelfAlpha = 1.7f;
    EXPECT_FLOAT_EQ(PotBar::shelfShift(true, false, a, PotBar::landscapeSingle()), full);
    a.sportsShelfAlpha = 0.5f;
    EXPECT_FLOAT_EQ(PotBar::shelfShift(true, false, a, PotBar::landscapeSingle()), full / 2);
    EXPECT_EQ(PotBar::shelfShift(true, true, a, PotBar::landscapeSingle()), 0);
}

TEST(PotBar, TextsCardsWordmarkAndTransform) {
    EXPECT_EQ(PotBar::blindsText(25, 50, 0), "25/50");
    EXPECT_EQ(PotBar::blindsText(25, 50, 50), "25/50/50");
    EXPECT_EQ(PotBar::blindsText(500, 1000, 0), "500/1K");
    RenderState s;
    s.bombPotAmount = 200;
    s.smallBlind = 1;
    EXPECT_EQ(*PotBar::blindsOrAnteText(true, true, s), "200 ANTE");
    EXPECT_FALSE(PotBar::blindsOrAnteText(false, false, s));

    s.boards = {{"As", "Kd", "7h", "2c", "3d"}, {"Qs", "Jd", "Th", "", ""}};
    EXPECT_EQ(*PotBar::boardCard(7, true, s), "Th");
    EXPECT_FALSE(PotBar::boardCard(12, true, s));
    EXPECT_TRUE(PotBar::anyBoardCardDealt(true, s));
    EXPECT_FALSE(PotBar::anyBoardCardDealt(false, s));

    const auto& l = PotBar::landscapeSingle();
    auto fit = PotBar::wordmarkFit(true, l, 1485, 40, 1, 10, 1580, 0.6f);  // 45 pt gap < 0.6 × 92
    EXPECT_FLOAT_EQ(fit.scale, 0.6f);
    EXPECT_FLOAT_EQ(fit.dx, (1535 + 1580) / 2.0f - 1640);
    EXPECT_EQ(PotBar::wordmarkFit(false, l, 0, 0, 1, 0, 1800, 0.6f).scale, 1);

    Animator a;
    s.sportsMode = true;
    EquityMoments::Swing swing;
    swing.exitAt = 100;
    a.equityMoments.swing = swing;
    EXPECT_FALSE(PotBar::transform(a, s, 10));
    s.sportsMode = false;
    a.potBarTransition = PotBarTransitionAnimation{10, PotBarTransitionAnimation::Kind::exiting, 0};
    auto t = PotBar::transform(a, s, 10.2);
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(t->offset, 20);
    EXPECT_FLOAT_EQ(t->opacity, 0.75f);
    a.forcePotHideUntilNextHand = true;
    EXPECT_FALSE(PotBar::transform(a, s, 11));
    EXPECT_EQ(PotBar::wipeDiagnosticsLine(true, false, true, 12.5, "flop"),
              "[potbar] vis=true xform=false wipeShows=true pot=12.5 phase=flop\n");
}

}  // namespace
