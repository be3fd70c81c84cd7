#include "overlay/graphics/seat_hud_geometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

SeatHUDGeometry make(bool plo) {
    SeatHUDGeometry g;
    const float w = plo ? 130 : 0;
    g.plateOuter = {{{150, 50}, {480 + w, 50}, {460 + w, 110}, {130, 110}}};
    g.plateInner = {{{153, 53}, {476 + w, 53}, {458 + w, 107}, {133, 107}}};
    g.topBand = {{{150, 50}, {480 + w, 50}, {470 + w, 75}, {142, 75}}};
    g.accentStripe = {{{150, 50}, {156, 50}, {136, 110}, {130, 110}}};
    g.actionBadge = {{{160, 110}, {430 + w, 110}, {411 + w, 155}, {141, 155}}};
    g.actionBadgeMidRight = {421 + w, 130};
    g.nameAnchor = {plo ? 380.0f : 310.0f, 80};
    g.actionTextAnchor = {plo ? 360.0f : 300.0f, 132.5f};
    g.positionCoin = {plo ? 526.0f : 458.0f, 80};
    g.transitionTestPoint = {plo ? 305.0f : 240.0f, 80};
    return g;
}

// The x of the segment a→b at row y (a's x when the segment is flat).
float edgeXAt(const LocalPoint& a, const LocalPoint& b, float y) {
    const float dy = b[1] - a[1];
    if (std::fabs(dy) < 1e-6f) return a[0];
    return a[0] + (b[0] - a[0]) * (y - a[1]) / dy;
}

TextFitResult fitInSpan(float width, float left, float right, float anchorX, float minimumScale, bool centreInSpan) {
    const float span = right - left, middle = (left + right) / 2;
    if (!(width > 0) || span <= 0) return {centreInSpan ? middle - anchorX : 0, 1};
    if (width <= span) {
        if (centreInSpan) return {middle - anchorX, 1};
        // On the anchor, kept inside the span.
        const float centre = std::clamp(anchorX, left + width / 2, right - width / 2);
        return {centre - anchorX, 1};
    }
    return {middle - anchorX, std::max(span / width, minimumScale)};
}

}  // namespace

const SeatHUDGeometry& SeatHUDGeometry::holdem() {
    static const SeatHUDGeometry g = make(false);
    return g;
}

const SeatHUDGeometry& SeatHUDGeometry::plo() {
    static const SeatHUDGeometry g = make(true);
    return g;
}

const SeatHUDGeometry& SeatHUDGeometry::forMode(GameMode mode) { return mode.isOmaha() ? plo() : holdem(); }

std::vector<LayoutRect> defaultHoleCardSlots(GameMode mode) {
    if (mode.isFiveCardOmaha()) {
        std::vector<LayoutRect> slots;
        for (float x : {175.0f, 248.5f, 322.0f, 395.5f, 469.0f}) slots.push_back({x, -5, 72, 60.8f});
        return slots;
    }
    if (mode.isOmaha()) {
        std::vector<LayoutRect> slots;
        for (float x : {175.0f, 267.0f, 359.0f, 451.0f}) slots.push_back({x, -5, 90, 76});
        return slots;
    }
    return {{186, -5, 90, 76}, {278, -5, 90, 76}};
}

OverlayColor scaleColor(const OverlayColor& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }

OverlayColor gradientColorAt(const std::vector<std::pair<float, OverlayColor>>& stops, float x) {
    if (stops.empty()) return {};
    if (x <= stops.front().first) return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (x <= stops[i].first) {
            const auto& [p0, c0] = stops[i - 1];
            const auto& [p1, c1] = stops[i];
            const float t = std::clamp((x - p0) / std::max(p1 - p0, 0.0001f), 0.0f, 1.0f);
            return {c0.r + (c1.r - c0.r) * t, c0.g + (c1.g - c0.g) * t, c0.b + (c1.b - c0.b) * t,
                    c0.a + (c1.a - c0.a) * t};
        }
    }
    return stops.back().second;
}

LocalPoint pointToward(const LocalPoint& p, const LocalPoint& a, float c) {
    const float dx = a[0] - p[0], dy = a[1] - p[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0) return p;
    const float d = std::min(0.3f * length, c);
    return {p[0] + dx / length * d, p[1] + dy / length * d};
}

std::string avatarInitial(const std::string& name) {
    if (name.empty()) return "?";
    const auto lead = static_cast<unsigned char>(name[0]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::string first = name.substr(0, std::min(length, name.size()));
    if (length == 1) first[0] = char(std::toupper(lead));
    return first;
}

TextFitResult fitNameText(float glyphWidth, const SeatHUDGeometry& g) {
    const float y = g.nameAnchor[1];
    const float dy = y - g.avatarCenter[1], r = g.avatarShadowRadius;
    const float avatarRight = g.avatarCenter[0] + std::sqrt(std::max(r * r - dy * dy, 0.0f));
    const float plateRight = edgeXAt(g.plateOuter[1], g.plateOuter[2], y);
    return fitInSpan(glyphWidth, avatarRight + 12, plateRight - 12, g.nameAnchor[0], 0.72f, true);
}

TextFitResult fitStackText(float glyphWidth, const SeatHUDGeometry& g) {
    const float y = g.stackTextAnchor[1];
    const float left = edgeXAt(g.stackBox[0], g.stackBox[3], y) + 5;
    const float right = edgeXAt(g.stackBox[1], g.stackBox[2], y) - 5;
    return fitInSpan(glyphWidth, left, right, g.stackTextAnchor[0], 0.7f, false);
}
