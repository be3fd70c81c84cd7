#include "overlay/engine/overlay_layout.h"

#include "overlay/engine/skin_palette.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

std::vector<LayoutPoint> row(std::initializer_list<float> xs, float y) {
    std::vector<LayoutPoint> points;
    for (float x : xs) points.push_back({x, y});
    return points;
}

std::vector<LayoutPoint> twoRows(std::initializer_list<float> xs, float top, float bottom) {
    auto points = row(xs, top);
    auto second = row(xs, bottom);
    points.insert(points.end(), second.begin(), second.end());
    return points;
}

VariantLayout layout(VariantLayout::Aspect aspect, GameMode mode, const GameModeStyle& modeStyle, LayoutRect potBar,
                     std::vector<LayoutPoint> board, LayoutSize cardSize, std::optional<float> usableHeight) {
    VariantLayout l;
    l.aspect = aspect;
    l.mode = mode;
    l.common = CommonStyle::shared();
    l.aspectStyle = aspect == VariantLayout::Aspect::horizontal ? AspectStyle::horizontal() : AspectStyle::vertical();
    l.modeStyle = modeStyle;
    l.potBarRect = potBar;
    l.boardCardOrigins = std::move(board);
    l.boardCardSize = cardSize;
    l.verticalUsableHeight = usableHeight;
    return l;
}

constexpr LayoutRect kHorizontalPotBar{1326, 988.065f, 574, 61.935f};
const std::initializer_list<float> kHorizontalX{1400, 1495, 1590, 1685, 1780};
const std::initializer_list<float> kVerticalX{236, 358, 480, 602, 724};

}  // namespace

const CommonStyle& CommonStyle::shared() {
    static const CommonStyle style{{83, 86}, 74, 220, {90, 76}};
    return style;
}

const AspectStyle& AspectStyle::horizontal() {
    static const AspectStyle style{{1920, 1080}, 8.0f, 4, 0.2f, std::nullopt};
    return style;
}

const AspectStyle& AspectStyle::vertical() {
    static const AspectStyle style{{1080, 1920}, std::nullopt, 0, std::nullopt, 100.0f};
    return style;
}

const GameModeStyle& GameModeStyle::twoCard() {
    static const GameModeStyle style{2, {{186, 4}, {278, 4}}, 460};
    return style;
}

const GameModeStyle& GameModeStyle::fourCard() {
    static const GameModeStyle style{4, {{175, 4}, {267, 4}, {359, 4}, {451, 4}}, 640};
    return style;
}

const VariantLayout& VariantLayout::horizontalHoldem() {
    static const VariantLayout l = layout(Aspect::horizontal, GameMode::holdem, GameModeStyle::twoCard(),
                                          kHorizontalPotBar, row(kHorizontalX, 919.4f), {90, 76}, std::nullopt);
    return l;
}

const VariantLayout& VariantLayout::horizontalPloDouble() {
    static const VariantLayout l = layout(Aspect::horizontal, GameMode::ploDouble, GameModeStyle::fourCard(),
                                          kHorizontalPotBar, twoRows(kHorizontalX, 855, 919.4f), {90, 76}, std::nullopt);
    return l;
}

const VariantLayout& VariantLayout::horizontalHoldemDouble() {
    static const VariantLayout l = layout(Aspect::horizontal, GameMode::holdemDouble, GameModeStyle::twoCard(),
                                          kHorizontalPotBar, twoRows(kHorizontalX, 855, 919.4f), {90, 76}, std::nullopt);
    return l;
}

const VariantLayout& VariantLayout::verticalHoldem() {
    static const VariantLayout l = layout(Aspect::vertical, GameMode::holdem, GameModeStyle::twoCard(),
                                          {170, 1550, 740, 80}, row(kVerticalX, 1465), {120, 100}, 1465.0f);
    return l;
}

const VariantLayout& VariantLayout::verticalPloDouble() {
    static const VariantLayout l = layout(Aspect::vertical, GameMode::ploDouble, GameModeStyle::fourCard(),
                                          {170, 1630, 740, 80}, twoRows(kVerticalX, 1460, 1545), {120, 100}, 1460.0f);
    return l;
}

const VariantLayout& VariantLayout::verticalHoldemDouble() {
    static const VariantLayout l = layout(Aspect::vertical, GameMode::holdemDouble, GameModeStyle::twoCard(),
                                          {170, 1630, 740, 80}, twoRows(kVerticalX, 1460, 1545), {120, 100}, 1420.0f);
    return l;
}

VariantLayout VariantLayout::make(GameMode mode, double width, double height) {
    const bool vertical = height > width;  // a size that is not a number compares false: horizontal
    switch (mode.value) {
        case GameMode::ploDouble:
        case GameMode::bombPotPlo:
        case GameMode::plo5Double:
        case GameMode::bombPotPlo5Double: return vertical ? verticalPloDouble() : horizontalPloDouble();
        case GameMode::holdemDouble:
        case GameMode::bombPotHoldemDouble: return vertical ? verticalHoldemDouble() : horizontalHoldemDouble();
        default: return vertical ? verticalHoldem() : horizontalHoldem();
    }
}

std::vector<BoardSlot> VariantLayout::boardSlots(const std::vector<LayoutPoint>& origins, std::int64_t sharedCount,
                                                 bool shared) {
    std::vector<BoardSlot> slots;
    for (const LayoutPoint& p : origins) slots.push_back({p, false});
    if (origins.size() != 10) return slots;
    const std::int64_t m = shared ? std::min<std::int64_t>(sharedCount, 5) : 5;
    for (std::int64_t i = 0; i < m; ++i) {
        const auto a = static_cast<size_t>(i);
        slots[a] = {{origins[a].x, (origins[a].y + origins[a + 5].y) / 2}, false};
        slots[a + 5] = {{0, 0}, true};
    }
    return slots;
}

ActionKind ActionKind::classify(std::string_view text, bool raiseAsBet) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    auto has = [&](std::initializer_list<std::string_view> parts) {
        return std::any_of(parts.begin(), parts.end(),
                           [&](std::string_view part) { return upper.find(part) != std::string::npos; });
    };
    if (has({"ALL IN", "ALL-IN", "ALLIN", "SHOVE"})) return allIn;
    if (has({"STRAD"})) return straddle;
    if (has({"3-BET", "4-BET", "5-BET", "3BET", "4BET", "RE-RAISE", "RERAISE"})) return raise;
    if (has({"RAISE"})) return raiseAsBet ? bet : raise;
    if (has({"BET"})) return bet;
    if (has({"CALL"})) return has({"TO CALL"}) ? waiting : call;
    if (has({"CHECK"})) return check;
    if (has({"FOLD", "MUCK"})) return fold;
    if (has({"BLIND", "POST", "ANTE"}) || upper == "SB" || upper == "BB") return blind;
    return waiting;
}

std::string_view ActionKind::text() const {
    static constexpr std::string_view names[] = {"fold", "waiting", "blind", "check", "call",
                                                 "bet",  "raise",   "allIn", "straddle"};
    return names[value];
}

std::pair<OverlayColor, OverlayColor> actionPillColors(ActionKind kind) {
    using namespace FixedPalette;
    switch (kind.value) {
        case ActionKind::blind: return {blindTop, blindBottom};
        case ActionKind::check: return {checkTop, checkBottom};
        case ActionKind::call: return {callTop, callBottom};
        case ActionKind::bet: return {betTop, betBottom};
        case ActionKind::raise: return {raiseTop, raiseBottom};
        case ActionKind::allIn: return {allInTop, allInBottom};
        case ActionKind::straddle: return {straddleTop, straddleBottom};
        case ActionKind::fold:
        case ActionKind::waiting: break;
    }
    return {SkinTheme::currentActionIdleTop(), SkinTheme::currentActionIdleBot()};
}
