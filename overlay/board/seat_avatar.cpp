// The avatar disc at the plate's left end (picture or initial, metal rings,
// the all-in neon ring or sports flare), the stack box with the rolling stack
// or the payout delta, and the player's name across the plate.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "overlay/board/seat_hud_parts.h"
#include "overlay/engine/avatar_cache.h"
#include "overlay/engine/format_amount.h"
#include "overlay/engine/text_renderer.h"

namespace overlay::board::seat_parts {

namespace {

constexpr float kPi = 3.14159265f;
const OverlayColor kGain{0.1333f, 0.7725f, 0.3686f, 1};
const OverlayColor kLoss{0.9373f, 0.2667f, 0.2667f, 1};
const OverlayColor kFlare = colorFromHexRGB(0xFF4A4A);

OverlayColor mix(const OverlayColor& a, const OverlayColor& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float smooth(float x) { return x * x * (3 - 2 * x); }

// An SDF disc (half extents and radius equal), optionally in two graded halves.
void sdfDisc(const SeatScene& scene, Point2 c, float r, const OverlayColor& top, const OverlayColor& mid,
             const OverlayColor& bottom) {
    if (!(r > 0)) return;
    auto v = makeQuadVertices(c[0] - r, c[1] - r, c[0] + r, c[1], top);
    auto lower = makeQuadVertices(c[0] - r, c[1], c[0] + r, c[1] + r, mid);
    for (auto& q : v) {
        q.v *= 0.5f;
        if (q.v > 0.25f) q.r = mid.r, q.g = mid.g, q.b = mid.b, q.a = mid.a;
    }
    for (auto& q : lower) {
        q.v = 0.5f + q.v * 0.5f;
        if (q.v > 0.75f) q.r = bottom.r, q.g = bottom.g, q.b = bottom.b, q.a = bottom.a;
    }
    v.insert(v.end(), lower.begin(), lower.end());
    const float block[3] = {r, r, r};
    scene.encoder().setFragmentBytes(block, sizeof block, 0);
    emitTriangles(scene.encoder(), scene.frame.pso.sdf, v, scene.size());
}

void sdfDisc(const SeatScene& scene, Point2 c, float r, const OverlayColor& color) {
    sdfDisc(scene, c, r, color, color, color);
}

void circleGlow(const SeatScene& scene, Point2 c, float r, float sigma, const OverlayColor& color) {
    drawShadowRoundedRect(scene.encoder(), scene.frame.pso.shadow, scene.size(), c[0] - r, c[1] - r, 2 * r, 2 * r, r,
                          sigma, color);
}

std::optional<TextRenderer::CachedGlyph> glyph(const SeatScene& scene, const std::string& text, double size,
                                               std::uint32_t color, double letterSpacing, bool synchronous) {
    if (!scene.frame.text || text.empty()) return std::nullopt;
    auto key = TextRenderer::Key::boldWords(text, size, color, letterSpacing);
    auto g = scene.frame.text->texture(key, synchronous, false);
    if (!g || !g->texture) return std::nullopt;
    return g;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The payout delta the stack box shows instead of the stack, if any.
std::optional<double> shownPayoutDelta(const SeatScene& scene) {
    if (const auto& o = scene.override()) {
        if (o->hidesDelta || !std::isfinite(o->payoutDelta)) return std::nullopt;
        return o->payoutDelta;
    }
    auto d = scene.animation.payoutDelta(scene.seat.seatId, scene.frame.now);
    if (d && !std::isfinite(*d)) return std::nullopt;
    return d;
}

}  // namespace

void drawAvatar(const SeatScene& scene) {
    const auto& sheet = SkinTheme::current().sheet;
    const auto& pso = scene.frame.pso;
    const double now = scene.frame.now;
    const auto id = scene.seat.seatId;
    const ElementEntrance e = scene.entrance[0];
    const float k = e.scale, a = std::clamp(scene.seatAlpha * e.alpha, 0.0f, 1.0f);
    const float u = scene.s() * k;  // local radii to surface pixels
    const Point2 c = scene.base.map(scene.geometry.avatarCenter);
    if (!(u > 0)) return;

    drawRoundedRectDropShadow(scene.encoder(), pso.shadow, c[0] - 89 * u, c[1] - 89 * u, 178 * u, 178 * u, 89 * u, 1,
                              scene.size(), 3, 5, 4, 0.8f * scene.motionAlpha);
    sdfDisc(scene, c, 88 * u, scaleColor(sheet.metalDarkMid, a));
    sdfDisc(scene, c, 84 * u, scaleColor(sheet.metalLightTop, a), scaleColor(sheet.metalLightMid, a),
            scaleColor(sheet.metalLightBottom, a));

    if (scene.seat.isAllIn) {
        if (scene.sportsMode) {
            const float T = float(scene.animation.sportsAllInSeen(id, now));
            const float F = std::min(1.0f, T / 0.1f) * std::pow(std::max(0.0f, 1 - T / 1.8f), 2.0f);
            const float E = smooth(std::clamp((T - 0.6f) / 1.4f, 0.0f, 1.0f));
            const float L = 1 - 0.88f * E;
            const float s = scene.s();
            const std::pair<float, float> glows[] = {
                {7 * s, F + 0.9f * L}, {22 * s, F + 0.55f * L}, {46 * s, F + 0.25f * L}, {90 * s, F}, {150 * s, 0.8f * F}};
            for (const auto& [sigma, intensity] : glows)
                if (intensity > 0) circleGlow(scene, c, 88 * u, sigma, scaleColor(kFlare, a * intensity));
            sdfDisc(scene, c, 88 * u, scaleColor(sheet.metalDarkMid, a));
            sdfDisc(scene, c, 84 * u, scaleColor(mix(kFlare, sheet.metalLightTop, E), a),
                    scaleColor(mix({0.96f, 0.2409f, 0.2409f, 0.96f}, sheet.metalLightMid, E), a),
                    scaleColor(mix(colorFromHexRGB(0x990000), sheet.metalLightBottom, E), a));
        } else if (pso.neonRing) {
            const float half = 90.5f * u + 1;
            const float params[4] = {85.5f * u, 90.5f * u, float(-265.0 * u * std::fmod(std::max(now, 0.0), 2.0)),
                                     float(0.7 + 0.3 * (std::sin(2 * double(kPi) * now / 1.5) + 1) / 2)};
            const auto& centre = scene.geometry.avatarCenter;
            const float axis[4] = {u * (10 - centre[0]), u * (0 - centre[1]), u * (176 - centre[0]),
                                   u * (166 - centre[1])};
            const float geometry[4] = {0, 0, half, half};
            auto& encoder = scene.encoder();
            encoder.setFragmentBytes(params, sizeof params, 0);
            encoder.setFragmentBytes(axis, sizeof axis, 1);
            encoder.setFragmentBytes(geometry, sizeof geometry, 2);
            emitTriangles(encoder, pso.neonRing,
                          makeQuadVertices(c[0] - half, c[1] - half, c[0] + half, c[1] + half, {1, 1, 1, 1}),
                          scene.size());
        }
    } else {
        scene.animation.clearSportsAllInSeen(id);
    }

    sdfDisc(scene, c, 77 * u, scaleColor(sheet.avatarInnerDisc, a));
    std::shared_ptr<platform::gpu::Texture> picture;
    if (scene.frame.avatars && !scene.seat.name.empty())
        picture = scene.frame.avatars->avatarTexture(scene.seat.name, scene.seat.avatarUrl);
    if (picture) {
        drawTexturedDisc(scene.encoder(), pso.textured, picture, scene.size(), c, 77 * u, {a, a, a, a});
    } else if (auto g = glyph(scene, avatarInitial(scene.seat.name), 56, packColorARGB32(sheet.avatarLetter), 0,
                              scene.frame.text && scene.frame.text->warmNewKeysSynchronously)) {
        drawCentredGlyph(scene, *g, c, u, {a, a, a, a});
    }
}

void drawStackBox(const SeatScene& scene) {
    const auto& sheet = SkinTheme::current().sheet;
    const auto& g = scene.geometry;
    const auto& pso = scene.frame.pso;
    const auto delta = shownPayoutDelta(scene);
    const double stack = std::isfinite(scene.seat.stack) ? scene.seat.stack : 0;
    if (scene.sportsMode && !(stack > 0) && !delta) return;

    const SeatPlacement& p = scene.base;
    const float m = scene.motionAlpha;
    if (!(m > 0.001f)) return;
    drawQuadDropShadow(scene.encoder(), pso.shadow, mapped(g.stackBox, p), scene.size(), 3, 5, 4, 0.8f * m);
    fillPolygon(scene, pso.solid, polygonOf(g.stackBox), p, scaleColor(sheet.strokeStack, m));
    const auto& b = g.stackBox;
    fillPolygon(scene, pso.solid,
                {{b[0][0] + 1, b[0][1] + 1}, {b[1][0] - 1, b[1][1] + 1}, {b[2][0] - 1, b[2][1] - 1},
                 {b[3][0] + 1, b[3][1] - 1}},
                p, scaleColor(sheet.surfaceStack, m));
    fillPolygon(scene, pso.solid, {{55, 143}, {165, 143}, {159, 158}, {49, 158}}, p, scaleColor({1, 1, 1, 1}, 0.08f * m));

    std::string text;
    OverlayColor tint{1, 1, 1, 1};
    if (delta) {
        text = std::string(*delta > 0 ? "+" : "-") + formatAmountCompact(std::fabs(*delta));
        tint = *delta > 0 ? kGain : kLoss;
    } else {
        double shown = scene.animation.displayedStack(scene.seat.seatId, stack, scene.frame.now);
        if (!std::isfinite(shown)) shown = stack;
        text = formatAmountCompact(shown);
        if (auto flash = scene.animation.stackFlash(scene.seat.seatId, scene.frame.now))
            tint = mix(tint, flash->up ? kGain : kLoss, std::clamp(flash->intensity, 0.0f, 1.0f));
    }
    auto glyphTexture = glyph(scene, text, 30, 0xFFFFFFFF, 0, false);
    if (!glyphTexture) return;
    const TextFitResult fit = fitStackText(float(glyphTexture->width), g);
    const Point2 centre = p.map({g.stackTextAnchor[0] + fit.dx, g.stackTextAnchor[1]});
    drawCentredGlyph(scene, *glyphTexture, centre, scene.s() * fit.scale, scaleColor(tint, m));
}

void drawName(const SeatScene& scene) {
    if (scene.seat.name.empty()) return;
    const float P = scene.plateAlpha();
    if (!(P > 0.001f)) return;
    const auto& g = scene.geometry;
    auto glyphTexture = glyph(scene, upper(scene.seat.name), 34, 0xFFFFFFFF, 1.5,
                              scene.frame.text && scene.frame.text->warmNewKeysSynchronously);
    if (!glyphTexture) return;
    const TextFitResult fit = fitNameText(float(glyphTexture->width), g);
    const Point2 centre = scene.plate().map({g.nameAnchor[0] + fit.dx, g.nameAnchor[1]});
    drawCentredGlyph(scene, *glyphTexture, centre, scene.s() * fit.scale, {P, P, P, P});
}

}  // namespace overlay::board::seat_parts
