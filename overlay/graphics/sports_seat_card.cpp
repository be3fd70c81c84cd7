#include "overlay/graphics/sports_seat_card.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/model/game_mode.h"
#include "core/model/seat_info.h"
#include "overlay/engine/overlay_colors.h"
#include "overlay/engine/text_renderer.h"
#include "overlay/moments/overlay_language.h"

namespace SeatCard {

namespace {

Geometry make(bool four) {
    const float w = four ? 130 : 0;
    Geometry g;
    g.namePlate = {{{150, 50}, {480 + w, 50}, {460 + w, 110}, {130, 110}}};
    g.namePlateInner = {{{153, 53}, {476 + w, 53}, {458 + w, 107}, {133, 107}}};
    g.namePlateUpper = {{{150, 50}, {480 + w, 50}, {470 + w, 75}, {142, 75}}};
    g.nameStripe = {{{150, 50}, {156, 50}, {136, 110}, {130, 110}}};
    g.nameAnchor = {four ? 380.0f : 310.0f, 80};
    g.actionPlate = {{{160, 110}, {430 + w, 110}, {411 + w, 155}, {141, 155}}};
    g.actionAnchor = {four ? 360.0f : 300.0f, 132.5f};
    g.positionPill = {{{55, 143}, {165, 143}, {150, 183}, {40, 183}}};
    g.positionAnchor = {105, 163};
    return g;
}

// The x of the edge p → q at row y, clamped to the edge's own rows.
float edgeX(const Point& p, const Point& q, float y) {
    if (std::fabs(q[1] - p[1]) <= 0.0001f) return p[0];
    return p[0] + (q[0] - p[0]) * std::clamp((y - p[1]) / (q[1] - p[1]), 0.0f, 1.0f);
}

float avatarEdge(float y) {
    const float dy = y - 83.333f;
    return 106.666f + std::sqrt(std::max(0.0f, 7921 - dy * dy));
}

TextFit fitBetween(float width, float left, float right, float anchor, float minimumScale) {
    if (right <= left) return {0, 1};
    const float room = right - left;
    const float scale = width > room ? std::max(room / width, minimumScale) : 1.0f;
    const float half = width * scale / 2;
    if (right - half >= left + half) return {std::min(right - half, std::max(left + half, anchor)) - anchor, scale};
    return {(left + right) / 2 - anchor, scale};
}

std::string upperUtf8(const std::string& text) {
    std::unique_ptr<gchar, decltype(&g_free)> up(g_utf8_strup(text.c_str(), gssize(text.size())), g_free);
    return up ? std::string(up.get()) : text;
}

bool contains(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

// The width of a text's sprite at scale 1, none while it cannot be made.
std::optional<float> spriteWidth(TextRenderer* renderer, const std::string& text, double size, double spacing) {
    if (!renderer || text.empty()) return std::nullopt;
    TextRenderer::Key key;
    key.text = text;
    key.fontSize = size;
    key.letterSpacing = spacing;
    key.color = 0xFFFFFFFF;
    auto glyph = renderer->texture(key, false, false);
    if (!glyph || !glyph->texture) return std::nullopt;
    return float(glyph->width);
}

}  // namespace

const Geometry& Geometry::twoCard() {
    static const Geometry g = make(false);
    return g;
}
const Geometry& Geometry::fourCard() {
    static const Geometry g = make(true);
    return g;
}
const Geometry& Geometry::forMode(std::string_view gameMode) {
    return isFourCardMode(gameMode) ? fourCard() : twoCard();
}

bool isFourCardMode(std::string_view gameMode) { return GameMode::fromWireName(gameMode).isOmaha(); }

std::vector<HoleCardSlot> holeCardSlots(std::string_view gameMode) {
    const GameMode mode = GameMode::fromWireName(gameMode);
    std::vector<HoleCardSlot> slots;
    if (mode.isFiveCardOmaha()) {
        for (float x : {175.0f, 248.5f, 322.0f, 395.5f, 469.0f}) slots.push_back({{x, -5}, {72, 60.8f}});
    } else if (mode.isOmaha()) {
        for (float x : {175.0f, 267.0f, 359.0f, 451.0f}) slots.push_back({{x, -5}, {90, 76}});
    } else {
        for (float x : {186.0f, 278.0f}) slots.push_back({{x, -5}, {90, 76}});
    }
    return slots;
}

std::vector<std::array<float, 4>> holeCardSlotRects(std::string_view gameMode) {
    std::vector<std::array<float, 4>> rects;
    for (const auto& slot : holeCardSlots(gameMode)) rects.push_back({slot.at[0], slot.at[1], slot.size[0], slot.size[1]});
    return rects;
}

std::string seatDisplayName(const SeatInfo& seat) {
    if (seat.name.empty()) return "?";
    const std::string& name = seat.name;
    if (!g_utf8_validate(name.c_str(), gssize(name.size()), nullptr)) {
        // Not text we can count characters in: bytes stand for characters.
        std::string cut = name.substr(0, 15);
        for (char& c : cut)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        return cut;
    }
    const char* end = name.c_str();
    for (int i = 0; i < 15 && *end; ++i) end = g_utf8_next_char(end);
    return upperUtf8(std::string(name.c_str(), end));
}

std::string shownActionText(const SeatInfo& seat, const std::optional<std::string>& fallback) {
    if (!seat.displayAction.empty()) return seat.displayAction;
    return fallback.value_or(std::string());
}

ActionColors actionBadgeColors(const std::string& shown, const std::string& lastAction) {
    auto rgb = [](float r, float g, float b) { return OverlayColor{r, g, b, 1}; };
    const auto& sheet = SkinTheme::current().sheet;
    if (contains(upperUtf8(shown), "STRADDLE") || contains(upperUtf8(lastAction), "STRADDLE"))
        return {8, rgb(0.8235f, 0.651f, 1.0f), rgb(0.4196f, 0.1686f, 0.7529f)};
    if (contains(shown, "TO CALL")) return {1, sheet.actionIdleTop, sheet.actionIdleBot};
    if (contains(shown, "CORRECTED")) return {7, rgb(1.0f, 0.2902f, 0.2902f), rgb(0.6f, 0, 0)};
    const int kind = classifyActionText(shown, false);
    switch (kind) {
        case 2: return {2, rgb(0.2745f, 0.3373f, 0.4353f), rgb(0.1647f, 0.2118f, 0.2824f)};
        case 3: return {3, rgb(0.3098f, 0.8902f, 0.5412f), rgb(0.0824f, 0.4784f, 0.2314f)};
        case 4: return {4, rgb(0.2902f, 0.5647f, 0.8863f), rgb(0, 0.2f, 0.4f)};
        case 5: return {5, rgb(1.0f, 0.6157f, 0), rgb(0.6f, 0.302f, 0)};
        case 6: return {6, rgb(0.7608f, 0.1804f, 0.1804f), rgb(0.3373f, 0, 0)};
        default: return {kind, sheet.actionIdleTop, sheet.actionIdleBot};
    }
}

TextFit fitNameWidth(float width, bool fourCard) {
    const Geometry& g = fourCard ? Geometry::fourCard() : Geometry::twoCard();
    const float y = g.nameAnchor[1];
    const float left = avatarEdge(y) + 12;
    const float right = edgeX(g.namePlateInner[1], g.namePlateInner[2], y) - 12;
    return fitBetween(width, left, right, g.nameAnchor[0], 0.72f);
}

ActionFit fitActionWidth(float width, bool fourCard, bool tight) {
    const Geometry& g = fourCard ? Geometry::fourCard() : Geometry::twoCard();
    const float y = g.actionAnchor[1];
    const float left = std::max(avatarEdge(y), edgeX(g.actionPlate[0], g.actionPlate[3], y)) + 10;
    float right = edgeX(g.actionPlate[1], g.actionPlate[2], y) - 10;
    float spill = 0;
    if (width > right - left) {
        spill = std::min(tight ? 28.0f : 110.0f, width - (right - left));
        right += spill;
    }
    const TextFit fit = fitBetween(width, left, right, g.actionAnchor[0], 0.76f);
    return {spill, fit.dx, fit.scale, width};
}

TextFit fitPositionText(float width) {
    const Geometry& g = Geometry::twoCard();
    const float y = g.positionAnchor[1];
    const float left = edgeX(g.positionPill[0], g.positionPill[3], y) + 5;
    const float right = edgeX(g.positionPill[1], g.positionPill[2], y) - 5;
    return fitBetween(width, left, right, g.positionAnchor[0], 0.7f);
}

std::optional<TextFit> fitNameText(const SeatInfo& seat, TextRenderer* renderer, bool fourCard) {
    if (seat.name.empty()) return std::nullopt;
    auto width = spriteWidth(renderer, upperUtf8(seat.name), 34, 1.5);
    if (!width) return std::nullopt;
    return fitNameWidth(*width, fourCard);
}

std::optional<ActionFit> fitActionText(const std::string& text, bool fourCard, bool tight, TextRenderer* renderer) {
    if (text.empty()) return std::nullopt;
    auto width = spriteWidth(renderer, upperUtf8(text), 28, 2);
    if (!width) return std::nullopt;
    return fitActionWidth(*width, fourCard, tight);
}

std::string translateActionWords(const std::string& text) {
    if (OverlayLanguage::current() == "en") return text;
    static const char* const words[] = {"POST BLIND", "TO CALL", "CORRECTED", "ALL IN", "STRADDLE", "CHECK",
                                        "RAISE",      "FOLD",    "CALL",      "POST",   "BET"};
    for (const char* word : words) {
        const auto at = text.find(word);
        if (at == std::string::npos) continue;
        const std::string entry = localizeOverlayText(word);
        if (entry == word) return text;  // the first match has no entry
        std::string out = text;
        out.replace(at, std::char_traits<char>::length(word), entry);
        return out;
    }
    return text;
}

float seatCardWidthForFit(const std::optional<ActionFit>& action, std::string_view gameMode) {
    const Geometry& g = Geometry::forMode(gameMode);
    const auto slots = holeCardSlots(gameMode);
    float w = 460;
    if (!slots.empty()) w = std::max(w, slots.back().at[0] + slots.back().size[0] + 6);
    w = std::max({w, g.namePlate[1][0], g.namePlate[2][0]});
    if (action) {
        const float plateRight = std::max(g.actionPlate[1][0], g.actionPlate[2][0]);
        w = std::max({w, plateRight + action->spill,
                      g.actionAnchor[0] + action->dx + action->textWidth * action->scale / 2 + 10});
    }
    return w;
}

float seatCardWidth(const std::string& shownText, std::string_view gameMode, TextRenderer* renderer) {
    std::optional<ActionFit> action;
    if (!shownText.empty())
        action = fitActionText(translateActionWords(shownText), isFourCardMode(gameMode), false, renderer);
    return seatCardWidthForFit(action, gameMode);
}

EdgeMargins edgeMarginsFrom(const char* value) {
    if (!value) return {};
    const std::string text(value);
    if (text == "old") return {0, 0, 0, true};
    char* end = nullptr;
    const float number = std::strtof(text.c_str(), &end);
    if (!text.empty() && end && *end == '\0' && std::isfinite(number) && number > 0)
        return {number, number, number, false};
    return {};
}

const EdgeMargins& sportsEdgeMargins() {
    static const EdgeMargins margins = edgeMarginsFrom(std::getenv("FC_SPORTS_EDGE"));
    return margins;
}

OverlayColor scaleColor(const OverlayColor& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }

Point roundedCornerPoint(const Point& from, const Point& to, float radius) {
    const float dx = to[0] - from[0], dy = to[1] - from[1];
    const float length = std::hypot(dx, dy);
    if (length == 0) return from;
    const float d = std::min(0.3f * length, radius);
    return {from[0] + dx / length * d, from[1] + dy / length * d};
}

Point extendSegment(const Point& tip, const Point& base, float extra) {
    const float dx = tip[0] - base[0], dy = tip[1] - base[1];
    const float length = std::hypot(dx, dy);
    if (length < 0.001f) return tip;
    const float k = (length + extra) / length;
    return {base[0] + dx * k, base[1] + dy * k};
}

std::pair<Point, Point> quadSliceAt(const Quad& q, float t) {
    auto lerp = [t](const Point& a, const Point& b) { return Point{a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t}; };
    return {lerp(q[0], q[3]), lerp(q[1], q[2])};
}

OverlayColor gradientColorAt(const std::vector<std::pair<float, OverlayColor>>& stops, float x) {
    if (stops.empty()) return {};
    if (stops.size() == 1) return stops.front().second;
    // From the second stop on, so an x before the first stop extrapolates from the first two.
    for (size_t i = 1; i < stops.size(); ++i) {
        if (stops[i].first < x) continue;
        const auto& [p0, c0] = stops[i - 1];
        const auto& [p1, c1] = stops[i];
        const float t = (x - p0) / std::max(0.0001f, p1 - p0);
        return {c0.r + (c1.r - c0.r) * t, c0.g + (c1.g - c0.g) * t, c0.b + (c1.b - c0.b) * t,
                c0.a + (c1.a - c0.a) * t};
    }
    return stops.back().second;
}

std::pair<float, float> lerpRange(const std::pair<float, float>& range, const std::pair<float, float>& target,
                                  float t) {
    return {range.first + (target.first - range.first) * t, range.second + (target.second - range.second) * t};
}

float holeCardRevealAmount(const RevealInput& input) {
    if (!input.drawable || input.hidden || input.folded || input.card.empty()) return 0;
    if (input.fixedCards) {
        const auto& set = *input.fixedCards;
        return std::find(set.begin(), set.end(), input.card) != set.end() ? input.fixedAmount : 0;
    }
    return input.animatorValue;
}

}  // namespace SeatCard
