#pragma once
// The skins' colour sheets. Every skin-dependent colour of the overlay is a
// named field of one SkinSheet; the two sheets (standard "House" and
// halloween) are built once and read without locks. Drawing code reads the
// sheet of the calling thread's skin (SkinTheme::current), which the frame
// tick stores once per frame on the render thread.
//
// A drawing colour is four floats premultiplied by alpha; a packed colour is
// 0xAARRGGBB, not premultiplied.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/engine/overlay_skin.h"
#include "overlay/engine/text_renderer.h"

struct OverlayColor {
    float r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const OverlayColor&, const OverlayColor&) = default;
};

OverlayColor colorFromHexRGB(std::uint32_t rgb, double alpha = 1);
std::uint32_t packColorARGB32(const OverlayColor& color);

struct SwatchColor {
    std::uint32_t rgb = 0;
    double alpha = 1;
    OverlayColor color() const { return colorFromHexRGB(rgb, alpha); }
    // A << 24 | rgb with A the alpha × 255 rounded half away from zero.
    std::uint32_t packed() const;
    friend bool operator==(const SwatchColor&, const SwatchColor&) = default;
};
struct SwatchPair {
    SwatchColor top, bot;
    friend bool operator==(const SwatchPair&, const SwatchPair&) = default;
};

struct ShaderHexRGB {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const ShaderHexRGB&, const ShaderHexRGB&) = default;
};
struct ShaderFloatRGB {
    float r = 0, g = 0, b = 0;
    friend bool operator==(const ShaderFloatRGB&, const ShaderFloatRGB&) = default;
};

struct AdornmentShape {
    float dx = 0, y = 0;
    std::array<float, 2> size{0, 0};
    float cornerRadius = 0;
    OverlayColor color;
    friend bool operator==(const AdornmentShape&, const AdornmentShape&) = default;
};

struct StorySwatches {
    SwatchPair bluff, heroCall, equitySwing, cooler, hindsight, handOfTheNight, highHand, nightChart, swing, hotStreak,
        hot, cold, drought, rivalLeft, rivalRight, tableTypes, bestPreflop, worstFlop, avgRaise, avgEquity,
        worstWinner, bestFold, threeBet, showdownWins, actionLeaders, tableMoves, cardLuckBest, cardLuckWorst,
        rangesThreeBet, rangesRaise, rangesFourBet, eliminated, bubble, inTheMoney, payouts, stacks;
    SwatchColor shortStack, criticalStack;
    SwatchPair statsPlug, statsPlugRight, playerBio;
    std::vector<SwatchColor> chartLines;  // never empty
    SwatchColor captain, alwaysIn, rock, caller;

    static const StorySwatches& standard();
    static const StorySwatches& halloween();
    // The pair of a story kind (exact text); unlisted kinds take tableTypes.
    const SwatchPair& pairForKind(std::string_view kind) const;
    // The second pair of a two-sided story, none for every other kind.
    std::optional<SwatchPair> secondPairForKind(std::string_view kind) const;
    const SwatchColor& playerTypeSwatch(std::string_view key) const;
    friend bool operator==(const StorySwatches&, const StorySwatches&) = default;
};

struct StoryPalette {
    StorySwatches swatches;
    struct Pair {
        OverlayColor top, bot;
    };
    // The chart line colour of an index, wrapped into the list (−1 is the last).
    OverlayColor chartLineColor(std::int64_t index) const;
};

struct CardAccent {
    OverlayColor top, bot, boxLeft, boxRight, leaderBoxLeft, leaderBoxRight;
    friend bool operator==(const CardAccent&, const CardAccent&) = default;
};

struct StartingSoonPalette {
    CardAccent accent;
    OverlayColor lineStart, lineEnd, lineShade, lineLight, scrim;
    friend bool operator==(const StartingSoonPalette&, const StartingSoonPalette&) = default;
};

struct FinalResultsPalette {
    OverlayColor shadeLeft, shadeRight, rowTop, rowBottom, rowEdge, rankCell, accent, accentFade, light, gold, goldDeep;
    std::uint32_t labelText = 0, rankText = 0, goldText = 0;
    friend bool operator==(const FinalResultsPalette&, const FinalResultsPalette&) = default;
};

struct SkinSheet {
    std::string name;
    OverlayColor surfaceDeep, surfaceCardBack, surfaceStack, surfaceRaised, pillFill, strokeMuted, strokeStack,
        strokeNeutral, actionIdle, actionIdleTop, actionIdleBot, avatarOuterRing, metalLightTop, metalLightMid,
        metalLightBottom, avatarLetter, metalDarkTop, metalDarkMid, metalDarkBottom, avatarInnerDisc, gold, goldBright,
        goldDark, dealerDText, goldPlate0, goldPlate40, goldPlate60, goldPlate100, positionText, silverPlate0,
        silverPlate40, silverPlate60, silverPlate100;
    std::vector<AdornmentShape> dealerCoinAdornment;
    OverlayColor diagHatchBaseAt60, textMuted;
    TextRenderer::GlyphGradient plateGradient;
    ShaderHexRGB hatchBase, hatchLine15, hatchLine05;
    ShaderFloatRGB allInRingA, allInRingB;
    OverlayColor statsChipLead, statsBBLine, statsBandTop, statsBandBottom, statsOddTop, statsOddBottom,
        statsAvatarDisc, statsAvatarLetter;
    CardAccent statsShowAccent, statsBreakAccent;
    std::optional<OverlayColor> gradeTint;
    float gradeTintAmount = 0, gradeVignette = 0;
    OverlayColor bandTop, bandBottom;
    std::optional<OverlayColor> bandAccent;
    OverlayColor hudStrip, hudGold, hudGoldSoft, hudDim;
    std::map<std::uint32_t, std::uint32_t> titleRecolor;
    OverlayColor reelPlate;
    std::uint32_t reelBookendText = 0;
    std::optional<OverlayColor> reelRim;
    StoryPalette story;
    StartingSoonPalette startingSoon;
    FinalResultsPalette finalResults;
    OverlayColor resultHUD, outsHitGlow;

    static const SkinSheet& standard();
    static const SkinSheet& halloween();
    // A title colour through titleRecolor (unchanged when it is no key).
    std::uint32_t recolorTitle(std::uint32_t packed) const;
};

// Skin-independent colours (the same under both skins).
namespace FixedPalette {
extern const OverlayColor allInMid, green, red, greenPlateTop, greenPlateBottom, redPlateTop, redPlateBottom,
    greyPlateTop, greyPlateBottom, gold, callTop, callBottom, checkTop, checkBottom, allInTop, allInBottom, blush,
    blindTop, blindBottom, steel, betTop, betBottom, raiseTop, raiseBottom, yellow, nearBlack, straddleTop,
    straddleBottom, white22, white85, white;
}

class SkinTheme {
public:
    const SkinSheet sheet;

    static const SkinTheme& standard();
    static const SkinTheme& halloween();
    // The theme of the calling thread's skin (standard for a thread that never set one).
    static const SkinTheme& current();

    static const OverlayColor& currentActionIdleTop() { return current().sheet.actionIdleTop; }
    static const OverlayColor& currentActionIdleBot() { return current().sheet.actionIdleBot; }
    static const OverlayColor& currentGoldPlate0() { return current().sheet.goldPlate0; }
    static const OverlayColor& currentGoldPlate40() { return current().sheet.goldPlate40; }
    static const OverlayColor& currentGoldPlate60() { return current().sheet.goldPlate60; }
    static const OverlayColor& currentGoldPlate100() { return current().sheet.goldPlate100; }
    static const OverlayColor& currentMetalDarkTop() { return current().sheet.metalDarkTop; }
    static const OverlayColor& currentMetalDarkMid() { return current().sheet.metalDarkMid; }
    static const OverlayColor& currentMetalDarkBottom() { return current().sheet.metalDarkBottom; }
    static const OverlayColor& currentMetalLightTop() { return current().sheet.metalLightTop; }
    static const OverlayColor& currentMetalLightMid() { return current().sheet.metalLightMid; }
    static const OverlayColor& currentMetalLightBottom() { return current().sheet.metalLightBottom; }
    static const OverlayColor& currentAvatarInnerDisc() { return current().sheet.avatarInnerDisc; }
    static const OverlayColor& currentAvatarLetter() { return current().sheet.avatarLetter; }
    static const OverlayColor& currentGold() { return current().sheet.gold; }
    static const OverlayColor& currentGoldBright() { return current().sheet.goldBright; }
    static const OverlayColor& currentGoldDark() { return current().sheet.goldDark; }
    static const OverlayColor& currentSilverPlate0() { return current().sheet.silverPlate0; }
    static const OverlayColor& currentSilverPlate40() { return current().sheet.silverPlate40; }
    static const OverlayColor& currentSilverPlate60() { return current().sheet.silverPlate60; }
    static const OverlayColor& currentSilverPlate100() { return current().sheet.silverPlate100; }
    static const OverlayColor& currentDealerDText() { return current().sheet.dealerDText; }
    static const OverlayColor& currentStrokeStack() { return current().sheet.strokeStack; }
    static const OverlayColor& currentStrokeMuted() { return current().sheet.strokeMuted; }
    static const OverlayColor& currentStrokeNeutral() { return current().sheet.strokeNeutral; }
    static const OverlayColor& currentSurfaceStack() { return current().sheet.surfaceStack; }
    static const OverlayColor& currentSurfaceCardBack() { return current().sheet.surfaceCardBack; }
    static const OverlayColor& currentPositionText() { return current().sheet.positionText; }
    static const OverlayColor& currentTextMuted() { return current().sheet.textMuted; }
    static const TextRenderer::GlyphGradient& currentPlateGradient() { return current().sheet.plateGradient; }
    static const OverlayColor& currentStatsChipLead() { return current().sheet.statsChipLead; }
    static const OverlayColor& currentStatsBBLine() { return current().sheet.statsBBLine; }
    static const OverlayColor& currentStatsBandTop() { return current().sheet.statsBandTop; }
    static const OverlayColor& currentStatsBandBottom() { return current().sheet.statsBandBottom; }
    static const OverlayColor& currentStatsOddBottom() { return current().sheet.statsOddBottom; }
    static const OverlayColor& currentStatsAvatarDisc() { return current().sheet.statsAvatarDisc; }
    static const OverlayColor& currentStatsAvatarLetter() { return current().sheet.statsAvatarLetter; }

private:
    explicit SkinTheme(SkinSheet s) : sheet(std::move(s)) {}
};

// The calling thread's skin slot (the frame tick writes it once per frame).
namespace OverlaySkinSlot {
void setCurrent(OverlaySkin skin);
OverlaySkin current();
// The raw byte of the slot (any value; only 1 means halloween).
void setCurrentRaw(std::uint8_t raw);
}  // namespace OverlaySkinSlot
