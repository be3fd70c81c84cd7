#include "overlay/engine/skin_palette.h"

#include <algorithm>
#include <cmath>

namespace {

OverlayColor h(std::uint32_t rgb, double alpha = 1) { return colorFromHexRGB(rgb, alpha); }
OverlayColor raw(float r, float g, float b, float a) { return {r, g, b, a}; }
SwatchPair pair(std::uint32_t top, std::uint32_t bot) { return {{top, 1}, {bot, 1}}; }
SwatchColor sw(std::uint32_t rgb) { return {rgb, 1}; }
ShaderHexRGB hex(std::uint32_t rgb) {
    return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
}
CardAccent accent(std::uint32_t top, std::uint32_t bot, std::uint32_t boxLeft, double boxLeftA, std::uint32_t boxRight,
                  double boxRightA, std::uint32_t leaderLeft, double leaderLeftA, std::uint32_t leaderRight,
                  double leaderRightA) {
    return {h(top), h(bot), h(boxLeft, boxLeftA), h(boxRight, boxRightA), h(leaderLeft, leaderLeftA),
            h(leaderRight, leaderRightA)};
}

StorySwatches standardSwatches() {
    StorySwatches s;
    s.bluff = pair(0xFF3D7F, 0xC2185B), s.heroCall = pair(0xC6F135, 0x5E9A00), s.equitySwing = pair(0xFF6B35, 0xD7263D);
    s.cooler = pair(0x5AC8FA, 0x1565C0), s.hindsight = pair(0xFFC233, 0xF57C00);
    s.handOfTheNight = pair(0xF45BFF, 0x9D1ACF), s.highHand = pair(0xFFD84A, 0xC98A00);
    s.nightChart = pair(0x7C6CFF, 0x4B2BD9), s.swing = pair(0x3DDC84, 0x0E9F56), s.hotStreak = pair(0xFFB21F, 0xE8261C);
    s.hot = pair(0x3DF08A, 0x127A43), s.cold = pair(0xFF4D5E, 0x8A1424), s.drought = pair(0xF4A259, 0xBC6C25);
    s.rivalLeft = pair(0x7A92B8, 0x3C5275), s.rivalRight = pair(0xCBD5E1, 0x64748B);
    s.tableTypes = pair(0x14D9C4, 0x0A8F8F), s.bestPreflop = pair(0x6EA8FF, 0x2B5BD7);
    s.worstFlop = pair(0xC9A27A, 0x7A5230), s.avgRaise = pair(0xFF8FB1, 0xC2185B), s.avgEquity = pair(0x7DE3F4, 0x0E8FAD);
    s.worstWinner = pair(0xD4E157, 0x7C8A12), s.bestFold = pair(0xB39DFF, 0x5E35B1), s.threeBet = pair(0xC22E2E, 0x560000);
    s.showdownWins = pair(0x58E6B0, 0x0B8F68), s.actionLeaders = pair(0x8FA3C0, 0x46597A);
    s.tableMoves = pair(0x7DD3FC, 0x2563EB), s.cardLuckBest = pair(0x4ADE80, 0x15803D);
    s.cardLuckWorst = pair(0xFF5A6E, 0xB3261E), s.rangesThreeBet = pair(0xE8481F, 0xA3240A);
    s.rangesRaise = pair(0xFF9D00, 0x994D00), s.rangesFourBet = pair(0xFF4A4A, 0x990000);
    s.eliminated = pair(0xFF4D5E, 0xA3122A), s.bubble = pair(0xFFB020, 0xA35F00), s.inTheMoney = pair(0x3DF08A, 0x15803D);
    s.payouts = pair(0xF2C14E, 0xB07D0B), s.stacks = pair(0x6E8BFF, 0x2D4BD8);
    s.shortStack = sw(0xFFB020), s.criticalStack = sw(0xFF4D5E);
    s.statsPlug = pair(0xB07CFF, 0x5B5BF5), s.statsPlugRight = pair(0x4DA3FF, 0x5B5BF5);
    s.playerBio = pair(0xFFB08A, 0xC8553D);
    for (std::uint32_t c : {0xFF3D7F, 0xFFC233, 0x3DDC84, 0x5AC8FA, 0xB388FF, 0xFF7A1A, 0x14D9C4, 0xF4F4F4, 0xFF4757,
                            0x8BC34A})
        s.chartLines.push_back(sw(c));
    s.captain = sw(0xFF6B35), s.alwaysIn = sw(0xFF3D7F), s.rock = sw(0x5AC8FA), s.caller = sw(0x3DDC84);
    return s;
}

StorySwatches halloweenSwatches() {
    StorySwatches s;
    const SwatchPair purple = pair(0xA855F7, 0x6B21A8), orange = pair(0xFF8A2B, 0xD94C0B),
                     lime = pair(0xA3E635, 0x4D7C0F), crimson = pair(0xE11D48, 0x9F1239),
                     teal = pair(0x5EEAD4, 0x0F766E), bone = pair(0xE7D8B5, 0x9C8457),
                     amber = pair(0xFFC94D, 0xC27010), lilac = pair(0xC4B5FD, 0x8B6CF0);
    s.bluff = purple, s.heroCall = pair(0x34F58A, 0x0E7A3E), s.equitySwing = crimson, s.cooler = teal;
    s.hindsight = amber, s.handOfTheNight = pair(0xE040FB, 0x86198F), s.highHand = pair(0xFFD166, 0xB45309);
    s.nightChart = orange, s.swing = lime, s.hotStreak = pair(0xFFB020, 0xB91C1C), s.hot = orange, s.cold = purple;
    s.drought = bone, s.rivalLeft = orange, s.rivalRight = purple, s.tableTypes = lime, s.bestPreflop = purple;
    s.worstFlop = bone, s.avgRaise = orange, s.avgEquity = teal, s.worstWinner = lime, s.bestFold = lilac;
    s.threeBet = crimson, s.showdownWins = amber, s.actionLeaders = pair(0xFF7518, 0xB8460B);
    s.tableMoves = pair(0xB28DFF, 0x5B2A9E), s.cardLuckBest = lime, s.cardLuckWorst = crimson;
    s.rangesThreeBet = crimson, s.rangesRaise = lilac, s.rangesFourBet = orange, s.eliminated = crimson;
    s.bubble = orange, s.inTheMoney = lime, s.payouts = amber, s.stacks = purple;
    s.shortStack = sw(0xFFC94D), s.criticalStack = sw(0xE11D48);
    s.statsPlug = pair(0xA855F7, 0x6D4BE0), s.statsPlugRight = pair(0x8FA8FF, 0x6D4BE0);
    s.playerBio = pair(0xF0C9A0, 0x9A5B34);
    for (std::uint32_t c : {0xFF8A2B, 0xA855F7, 0xA3E635, 0xFFC94D, 0xE11D48, 0x5EEAD4, 0xE7D8B5, 0xF97316, 0x84CC16,
                            0xC084FC})
        s.chartLines.push_back(sw(c));
    s.captain = sw(0xFF8A2B), s.alwaysIn = sw(0xA855F7), s.rock = sw(0xE7D8B5), s.caller = sw(0xA3E635);
    return s;
}

SkinSheet standardSheet() {
    SkinSheet s;
    s.name = "House";
    s.surfaceDeep = h(0x0D1117), s.surfaceCardBack = h(0x121822), s.surfaceStack = h(0x152134);
    s.surfaceRaised = h(0x18273B, 0.95), s.pillFill = h(0x0D1117, 0.92), s.strokeMuted = h(0x253752);
    s.strokeStack = h(0x31507D), s.strokeNeutral = h(0x2C3645), s.actionIdle = h(0x2C3645, 0.92);
    s.actionIdleTop = h(0x6B7C93), s.actionIdleBot = h(0x2C3645), s.avatarOuterRing = h(0x3C5275);
    s.metalLightTop = h(0x7A92B8), s.metalLightMid = h(0x3C5275), s.metalLightBottom = h(0x18273B);
    s.avatarLetter = h(0x3C5275, 0.8), s.metalDarkTop = h(0x2A3A52), s.metalDarkMid = h(0x121B29);
    s.metalDarkBottom = h(0x080D14), s.avatarInnerDisc = h(0x0D1117), s.gold = h(0xD4AF37), s.goldBright = h(0xFFDF73);
    s.goldDark = h(0xAA8620), s.dealerDText = h(0x4A3B00), s.goldPlate0 = h(0xFFE699), s.goldPlate40 = h(0xD4AF37);
    s.goldPlate60 = h(0xAA8620), s.goldPlate100 = h(0xFFDF73), s.positionText = h(0x26303B);
    s.silverPlate0 = h(0xFFFFFF), s.silverPlate40 = h(0xDCDCDC), s.silverPlate60 = h(0xA9A9A9);
    s.silverPlate100 = h(0xF5F5F5), s.diagHatchBaseAt60 = h(0x0B1017, 0.6), s.textMuted = h(0xA9A9A9);
    s.plateGradient = TextRenderer::GlyphGradient::goldPlate();
    s.hatchBase = hex(0x0B1017), s.hatchLine15 = hex(0x141D29), s.hatchLine05 = hex(0x1D2838);
    s.allInRingA = {0, 0.94118f, 1}, s.allInRingB = {1, 0, 0.90196f};
    s.statsChipLead = h(0xF2C14E), s.statsBBLine = h(0xCBD5E1), s.statsBandTop = h(0x1E293B);
    s.statsBandBottom = h(0x0F172A), s.statsOddTop = h(0x111827), s.statsOddBottom = h(0x0A0F1A);
    s.statsAvatarDisc = h(0x253045), s.statsAvatarLetter = h(0x94A3B8);
    s.statsShowAccent = accent(0x9AA8FF, 0x4F46E5, 0x9AA8FF, 0.35, 0x4F46E5, 0.1, 0xF2C14E, 0.34, 0xF2C14E, 0.07);
    s.statsBreakAccent = accent(0xF2C75C, 0xB07D14, 0xF2C75C, 0.3, 0xE8B84B, 0.06, 0xF7D57A, 0.58, 0xE8B84B, 0.12);
    s.gradeTint = std::nullopt, s.gradeTintAmount = 0.055f, s.gradeVignette = 0.24f;
    s.bandTop = h(0x1A2A40), s.bandBottom = h(0x060A11), s.bandAccent = std::nullopt;
    s.hudStrip = h(0x0B121F, 0.96), s.hudGold = h(0xF2C14E), s.hudGoldSoft = h(0xF2C14E, 0.6);
    s.hudDim = raw(0.62f, 0.65f, 0.72f, 0.72f);
    s.reelPlate = raw(0.0595f, 0.0697f, 0.09605f, 0.85f), s.reelBookendText = 0xFFF2C75C, s.reelRim = std::nullopt;
    s.story.swatches = StorySwatches::standard();
    s.startingSoon = {accent(0x7A92B8, 0x3C5275, 0x7A92B8, 0.34, 0x3C5275, 0.12, 0xE8B84B, 0.34, 0xE8B84B, 0.07),
                      h(0x9CB3D8), h(0x6E88B4), h(0x040812, 0.45), h(0xE2EAF7), h(0x030814, 0.62)};
    s.finalResults = {h(0x030712, 0.7), h(0x030712, 0.14), h(0x18253A, 0.82), h(0x090F1A, 0.88), h(0x7A92B8, 0.34),
                      h(0x02050C, 0.5), h(0x9CB3D8), h(0x6E88B4, 0), h(0xE2EAF7), h(0xF2C14E), h(0xAA8620),
                      0xFF94A3B8, 0xFF7D8CA4, 0xFFF2C14E};
    s.resultHUD = h(0x9CB3D8), s.outsHitGlow = h(0xFF8C1A);
    return s;
}

SkinSheet halloweenSheet() {
    SkinSheet s;
    s.name = "Halloween";
    s.surfaceDeep = h(0x0C0806), s.surfaceCardBack = h(0x150D08), s.surfaceStack = h(0x24140A);
    s.surfaceRaised = h(0x2A170B, 0.95), s.pillFill = h(0x0C0806, 0.92), s.strokeMuted = h(0x5A3114);
    s.strokeStack = h(0xB4541A), s.strokeNeutral = h(0x3D2B1F), s.actionIdle = h(0x3A2C22, 0.92);
    s.actionIdleTop = h(0x8A7A6C), s.actionIdleBot = h(0x33261C), s.avatarOuterRing = h(0x9A4A12);
    s.metalLightTop = h(0xF4A05A), s.metalLightMid = h(0xB34E10), s.metalLightBottom = h(0x3A1605);
    s.avatarLetter = h(0xB34E10, 0.8), s.metalDarkTop = h(0x2E1C12), s.metalDarkMid = h(0x140C08);
    s.metalDarkBottom = h(0x070403), s.avatarInnerDisc = h(0x0C0806), s.gold = h(0xFF7A1A), s.goldBright = h(0xFFB35C);
    s.goldDark = h(0xB8480A), s.dealerDText = h(0x3D1400), s.goldPlate0 = h(0xFFD7A0), s.goldPlate40 = h(0xFF7A1A);
    s.goldPlate60 = h(0xB8480A), s.goldPlate100 = h(0xFFA24D), s.positionText = h(0x2E2218);
    s.silverPlate0 = h(0xFFFDF7), s.silverPlate40 = h(0xEADFCB), s.silverPlate60 = h(0xB8A48A);
    s.silverPlate100 = h(0xF6EFE3);
    s.dealerCoinAdornment = {{-1.5f, 52, {6, 15}, 2.2f, h(0x5C4A1C)}, {3.5f, 55, {11, 6.5f}, 3, h(0x4F8F2C)}};
    s.diagHatchBaseAt60 = h(0x0D0806, 0.6), s.textMuted = h(0xB9A999);
    s.plateGradient = TextRenderer::GlyphGradient::fourStop(0xFFD7A0, 0xFF7A1A, 0xB8480A, 0xFFA24D);
    s.hatchBase = hex(0x0D0806), s.hatchLine15 = hex(0x2A1408), s.hatchLine05 = hex(0x3E1D0A);
    s.allInRingA = {1, 0.36078f, 0}, s.allInRingB = {1, 0.82353f, 0.22745f};
    s.statsChipLead = h(0xFFD166), s.statsBBLine = h(0xE8D9C8), s.statsBandTop = h(0x26170D);
    s.statsBandBottom = h(0x0F0906), s.statsOddTop = h(0x1A0F08), s.statsOddBottom = h(0x080504);
    s.statsAvatarDisc = h(0x3A2415), s.statsAvatarLetter = h(0xC9A27E);
    s.statsShowAccent = accent(0xFF8A2B, 0xD94C0B, 0xFF8A2B, 0.38, 0xD94C0B, 0.1, 0xFFD166, 0.4, 0xFFD166, 0.08);
    s.statsBreakAccent = accent(0xFFC94D, 0xC27010, 0xFFC94D, 0.3, 0xF2A63B, 0.06, 0xFFE399, 0.58, 0xF2A63B, 0.12);
    s.gradeTint = raw(1, 0.42f, 0.05f, 1), s.gradeTintAmount = 0.075f, s.gradeVignette = 0.32f;
    s.bandTop = h(0x2A160A), s.bandBottom = h(0x070403), s.bandAccent = raw(1, 0.478f, 0.102f, 1);
    s.hudStrip = h(0x0E0805, 0.96), s.hudGold = h(0xFF8A2B), s.hudGoldSoft = h(0xFF8A2B, 0.6);
    s.hudDim = raw(0.72f, 0.66f, 0.6f, 0.72f);
    s.titleRecolor = {
        {0xFF1B2740, 0xFF2A170C}, {0xFF0B121F, 0xFF140A04}, {0xFF070C16, 0xFF080504}, {0xB32A3A5C, 0xB33A2414},
        {0xFF0E1420, 0xFF140C07}, {0x8C0A1120, 0x8C100804}, {0xFF05080E, 0xFF050302}, {0xFF080C14, 0xFF0C0705},
        {0xFFE8B84B, 0xFFFF8A2B}, {0xFF04060B, 0xFF050302}, {0x99E8B84B, 0x99FF8A2B}, {0xCCE8B84B, 0xCCFF8A2B},
        {0x66E8B84B, 0x66FF8A2B}, {0xFF223154, 0xFF3A2010}, {0xFFF0CE79, 0xFFFFB35C}, {0xFF080D18, 0xFF0A0604},
        {0xFFB5891F, 0xFFC2530C},
    };
    s.reelPlate = raw(0.06375f, 0.03825f, 0.0255f, 0.85f), s.reelBookendText = 0xFFFFC94D;
    s.reelRim = raw(1, 0.54f, 0.17f, 1);
    s.story.swatches = StorySwatches::halloween();
    s.startingSoon = {accent(0xFF8A2B, 0xD94C0B, 0xFF8A2B, 0.38, 0xD94C0B, 0.1, 0xFFD166, 0.4, 0xFFD166, 0.08),
                      h(0xFFA04D), h(0xE86218), h(0x0A0502, 0.45), h(0xFFE399), h(0x0A0502, 0.62)};
    s.finalResults = {h(0x0A0502, 0.72), h(0x0A0502, 0.16), h(0x2E190C, 0.82), h(0x0E0805, 0.88), h(0xFF8A2B, 0.34),
                      h(0x050302, 0.5), h(0xFFA04D), h(0xE86218, 0), h(0xFFE399), h(0xFFC94D), h(0xC2530C),
                      0xFFC9B5A0, 0xFFA88B70, 0xFFFFC94D};
    s.resultHUD = h(0xFF7A1A), s.outsHitGlow = h(0xFFB024);
    return s;
}

thread_local std::uint8_t skinSlot = 0;

}  // namespace

OverlayColor colorFromHexRGB(std::uint32_t rgb, double alpha) {
    const float a = static_cast<float>(alpha);
    return {float((rgb >> 16) & 0xFF) / 255.0f * a, float((rgb >> 8) & 0xFF) / 255.0f * a,
            float(rgb & 0xFF) / 255.0f * a, a};
}

std::uint32_t packColorARGB32(const OverlayColor& c) {
    if (!(c.a > 0.0001f)) return 0;
    auto channel = [&](float v) {
        const float x = v / c.a * 255.0f;
        return static_cast<std::uint32_t>(std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 255.0f));
    };
    const auto alpha = static_cast<std::uint32_t>(std::min(c.a * 255.0f, 255.0f));
    return alpha << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

std::uint32_t SwatchColor::packed() const {
    return static_cast<std::uint32_t>(std::round(alpha * 255)) << 24 | (rgb & 0xFFFFFF);
}

const StorySwatches& StorySwatches::standard() {
    static const StorySwatches swatches = standardSwatches();
    return swatches;
}

const StorySwatches& StorySwatches::halloween() {
    static const StorySwatches swatches = halloweenSwatches();
    return swatches;
}

const SwatchPair& StorySwatches::pairForKind(std::string_view kind) const {
    const std::pair<std::string_view, const SwatchPair StorySwatches::*> kinds[] = {
        {"bluff", &StorySwatches::bluff}, {"hero_call", &StorySwatches::heroCall},
        {"equity_swing", &StorySwatches::equitySwing}, {"cooler", &StorySwatches::cooler},
        {"hindsight", &StorySwatches::hindsight}, {"hand_of_the_night", &StorySwatches::handOfTheNight},
        {"high_hand", &StorySwatches::highHand}, {"card_luck", &StorySwatches::cardLuckBest},
        {"best_preflop", &StorySwatches::bestPreflop}, {"worst_flop", &StorySwatches::worstFlop},
        {"avg_raise", &StorySwatches::avgRaise}, {"avg_equity", &StorySwatches::avgEquity},
        {"worst_winner", &StorySwatches::worstWinner}, {"best_fold", &StorySwatches::bestFold},
        {"three_bet", &StorySwatches::threeBet}, {"showdown_wins", &StorySwatches::showdownWins},
        {"action_leaders", &StorySwatches::actionLeaders}, {"table_moves", &StorySwatches::tableMoves},
        {"ranges", &StorySwatches::rangesThreeBet}, {"ranges_four_bet", &StorySwatches::rangesFourBet},
        {"eliminated", &StorySwatches::eliminated}, {"bubble", &StorySwatches::bubble},
        {"in_the_money", &StorySwatches::inTheMoney}, {"payouts", &StorySwatches::payouts},
        {"stacks_bb", &StorySwatches::stacks}, {"night_chart", &StorySwatches::nightChart},
        {"swing", &StorySwatches::swing}, {"hot_streak", &StorySwatches::hotStreak},
        {"hot_cold", &StorySwatches::hot}, {"drought", &StorySwatches::drought},
        {"rivalry", &StorySwatches::rivalLeft}, {"table_types", &StorySwatches::tableTypes},
        {"stats_plug", &StorySwatches::statsPlug}, {"player_bio", &StorySwatches::playerBio},
    };
    for (const auto& [name, field] : kinds)
        if (name == kind) return this->*field;
    return tableTypes;
}

std::optional<SwatchPair> StorySwatches::secondPairForKind(std::string_view kind) const {
    if (kind == "hot_cold") return cold;
    if (kind == "rivalry") return rivalRight;
    if (kind == "card_luck") return cardLuckWorst;
    if (kind == "ranges") return rangesRaise;
    if (kind == "stats_plug") return statsPlugRight;
    return std::nullopt;
}

const SwatchColor& StorySwatches::playerTypeSwatch(std::string_view key) const {
    if (key == "captain" || key == "all_ins") return captain;
    if (key == "always_in" || key == "raises") return alwaysIn;
    if (key == "rock" || key == "checks") return rock;
    return caller;
}

OverlayColor StoryPalette::chartLineColor(std::int64_t index) const {
    const auto n = static_cast<std::int64_t>(swatches.chartLines.size());
    if (n == 0) return {};
    return swatches.chartLines[static_cast<size_t>(((index % n) + n) % n)].color();
}

std::uint32_t SkinSheet::recolorTitle(std::uint32_t packed) const {
    auto found = titleRecolor.find(packed);
    return found == titleRecolor.end() ? packed : found->second;
}

const SkinSheet& SkinSheet::standard() {
    static const SkinSheet sheet = standardSheet();
    return sheet;
}

const SkinSheet& SkinSheet::halloween() {
    static const SkinSheet sheet = halloweenSheet();
    return sheet;
}

const SkinTheme& SkinTheme::standard() {
    static const SkinTheme theme(SkinSheet::standard());
    return theme;
}

const SkinTheme& SkinTheme::halloween() {
    static const SkinTheme theme(SkinSheet::halloween());
    return theme;
}

const SkinTheme& SkinTheme::current() {
    return OverlaySkinSlot::current() == OverlaySkin::halloween ? halloween() : standard();
}

namespace OverlaySkinSlot {
void setCurrent(OverlaySkin skin) { skinSlot = skin == OverlaySkin::halloween ? 1 : 0; }
void setCurrentRaw(std::uint8_t raw) { skinSlot = raw; }
OverlaySkin current() { return skinSlot == 1 ? OverlaySkin::halloween : OverlaySkin::standard; }
}  // namespace OverlaySkinSlot

namespace FixedPalette {
const OverlayColor allInMid = h(0xFF4040, 0.96), green = h(0x3DF08A), red = h(0xFF4D5E),
                   greenPlateTop{0.191373f, 0.752941f, 0.432941f, 1}, greenPlateBottom{0.076549f, 0.301176f, 0.173176f, 1},
                   redPlateTop{0.86f, 0.259686f, 0.31702f, 1}, redPlateBottom{0.34f, 0.102667f, 0.125333f, 1},
                   greyPlateTop{0.463922f, 0.494118f, 0.538039f, 1}, greyPlateBottom{0.198824f, 0.211765f, 0.230588f, 1},
                   gold = h(0xF2C14E), callTop = h(0x4A90E2), callBottom = h(0x003366), checkTop = h(0x4FE38A),
                   checkBottom = h(0x157A3B), allInTop = h(0xFF4A4A), allInBottom = h(0x990000), blush = h(0xFFD9DD),
                   blindTop = h(0x46566F), blindBottom = h(0x2A3648), steel = h(0xAAB8CB), betTop = h(0xFF9D00),
                   betBottom = h(0x994D00), raiseTop = h(0xC22E2E), raiseBottom = h(0x560000), yellow = h(0xFFCC00),
                   nearBlack = h(0x121212), straddleTop = h(0xD2A6FF), straddleBottom = h(0x6B2BC0),
                   white22{0.22f, 0.22f, 0.22f, 0.22f}, white85{0.85f, 0.85f, 0.85f, 0.85f}, white{1, 1, 1, 1};
}  // namespace FixedPalette
