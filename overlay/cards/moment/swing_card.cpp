#include "overlay/cards/moment/swing_card.h"

#include <algorithm>
#include <cmath>

#include "overlay/cards/moment/card_font.h"
#include "overlay/cards/moment/moment_easing.h"
#include "overlay/cards/moment/sprite_quad.h"
#include "overlay/cards/moment/text_fit.h"
#include "overlay/graphics/draw.h"
#include "overlay/graphics/text_sprites.h"

using namespace MomentCurves;

namespace {

constexpr float kPi = 3.14159265f;
const OverlayColor kSwingGreen{0.191373f, 0.752941f, 0.432941f, 1};
const OverlayColor kWhite{1, 1, 1, 1};
const OverlayColor kNone{0, 0, 0, 0};

OverlayColor alpha(OverlayColor c, float a) { return {c.r, c.g, c.b, a}; }

// The sprite at its own size times k, its top-left at (x0, y0).
void scaledSprite(const Draw& d, const TextRenderer::CachedGlyph& g, float x0, float y0, float k, float a) {
    drawSpriteQuad(d, g, x0, y0, x0 + float(g.width) * k, y0 + float(g.height) * k, a);
}

}  // namespace

namespace SwingCard {

std::optional<Timing> timing(const EquityMoments::Swing& swing, double now) {
    if (now < swing.start) return std::nullopt;
    Timing t;
    const float e = clamp01(float((now - swing.exitAt) / 0.38));
    const float E = e * e * e;
    if (E >= 1) return std::nullopt;
    t.opacity = 1 - E;
    t.drop = 260 * E;
    const float P = backOut(float((now - swing.start) / 0.38), 1.4f);
    // Once the entrance has reached full size its overshoot does not show.
    const bool entered = P >= 1;
    t.scale = entered ? 1 : 0.82f + 0.18f * P;
    t.rise = entered ? 0 : 60 * (1 - P);
    t.lockGlow = now < swing.start + 0.8 ? 0 : 1 - smoothstep(float((now - swing.start - 0.8) / 1.4));
    const float u = float(now - swing.start - 0.22);
    t.figure = u < 0 ? 0 : double(swing.delta) * (1 - std::pow(1 - clamp01(u / 0.55f), 3.0f));
    return t;
}

std::array<float, 2> local(const Timing& t, float clearance, float u, float v) {
    return {80 + clearance + u * t.scale, 1020 - v * t.scale + t.rise + t.drop};
}

}  // namespace SwingCard

void swingCard(const EquityMoments::Swing& swing, const Draw& d, float X, double now) {
    const auto tm = SwingCard::timing(swing, now);
    if (!tm) return;
    const float A = tm->opacity, D = tm->drop, S = tm->scale, g = tm->lockGlow;
    auto at = [&](float u, float v) { return SwingCard::local(*tm, X, u, v); };
    const float sinceStart = float(now - swing.start);

    if (0.55f * A > 0.005f) {
        const auto c = at(450, 79);
        d.roundedShadow(c[0], c[1] + 12, 450 * S, 79 * S, 6, 16, {0, 0, 0, 0.55f * A});
    }
    {
        Draw::PlateExtras x;
        x.opacity = A;
        OverlayColor stroke = alpha(kWhite, 0.16f);
        if (auto lock = easeInOutWindow(now, swing.start + 0.8, 0.6)) {
            x.sweepPhase = *lock, x.tintSweepWithStroke = true, x.sweepStrength = 0.5f;
            stroke = alpha(kSwingGreen, 0.3f);
        } else {
            x.sweepPhase = easeInOutWindow(now, swing.start + 0.3, 0.55);
            x.sweepStrength = 0.32f;
        }
        const auto c = at(450, 79);
        d.styledPlate(c[0], c[1], 900 * S, 158 * S, 31.6f * S, alpha(SkinTheme::currentMetalDarkTop(), 1),
                      alpha(SkinTheme::currentMetalDarkBottom(), 1), 3, stroke, 1.5f, alpha(kSwingGreen, 0.28f * g), 18,
                      0.55f, 0.16f, x);
    }
    {
        Draw::PlateExtras x;
        x.opacity = A;
        const auto c = at(450 + 15.168f, 155);
        d.styledPlate(c[0], c[1], 894 * S, 6 * S, 1.2f * S, kSwingGreen, kSwingGreen, 1, kNone, 0,
                      alpha(kSwingGreen, 0.55f + 0.35f * g), 12, 0, 0, x);
    }

    // The player and the halo follow the clearance and the drop but do not scale.
    const float p = backOut((sinceStart - 0.08f) / 0.45f, 1.3f), f = std::min(2 * p, 1.0f);
    d.glow(250 + X, 795 + D, 210, kSwingGreen, (0.14f + 0.3f * g) * f * A);
    const bool risen = p >= 1;
    d.playerPortrait(swing.seat, std::nullopt, kWhite, 250 + X, 1020 + D + (risen ? 0 : 260 * (1 - p)), 500,
                     1020 + D, f * A, 0, 0, 0, true);

    // Name.
    const auto fit = fitCompactMomentName(swing.seat.name);
    if (auto sprite = d.makeTextSprite(fit.text, 0xFFFFFFFFu, std::nullopt, 46, 2, false);
        sprite && sprite->texture && A > 0.005f) {
        const float k = fit.scale * S;
        const float measured = measureTextWidthCached(fit.text, momentCardFont(d, fit.text, 46), 46, 2);
        const auto base = at(390, 108);
        scaledSprite(d, *sprite, base[0] - std::max(0.0f, (float(sprite->width) - measured) / 2) * k,
                     base[1] - float(sprite->baselineOffsetFromTop) * k, k, A);
    }

    // The "+" figure counts up to the jump and pops at the lock.
    if (sinceStart >= 0.22f) {
        const float u = sinceStart - 0.22f;
        const float w = (sinceStart - 0.8f) / 0.34f;
        const float pop = (w >= 0 && w < 1) ? 1 + 0.1f * std::sin(kPi * w) * (1 - 0.35f * w) : 1;
        const auto base = at(386, 16);
        d.rollingFigure(0, false, packColorARGB32(kSwingGreen), "+", tm->figure, base[0], base[1], 124,
                        std::min(u / 0.06f, 1.0f) * A, S, pop);
    }
    const float lock = sinceStart - 0.8f;
    if (lock >= 0 && lock < 0.5f) {
        const auto c = at(560, 58);
        d.glow(c[0], c[1], 170 * (lock + 0.5f), kSwingGreen, (1 - 2 * lock) * (1 - 2 * lock));
    }

    // The card that fell turns face up, shines, and takes the caption under it.
    const auto card = at(766, 92);
    if (A > 0.005f) d.card(swing.card, card[0], card[1], 108 * S, 1 - inOutCubic((sinceStart - 0.36f) / 0.3f), A, 0);
    if (auto v = easeInOutWindow(now, swing.start + 0.7, 0.45)) {
        Draw::PlateExtras x;
        x.opacity = A, x.sweepPhase = *v, x.sweepStrength = 0.6f;
        d.styledPlate(card[0], card[1], 108 * S, 108 * S * 432 / 512, 0, kNone, kNone, 4, kNone, 0, kNone, 0, 0, 0, x);
    }
    const float c = A * clamp01((sinceStart - 0.7f) / 0.3f);
    if (c > 0.01f) {
        const auto fit2 = TextFit::nowCaption(swing.nowEquity);
        if (auto sprite = d.makeTextSprite(fit2.text, 0xFFFFFFFFu, std::nullopt, 26, 3, false); sprite && sprite->texture) {
            const float k2 = fit2.scale * S;
            const float baseline = at(766, 14)[1];
            scaledSprite(d, *sprite, card[0] - float(sprite->width) * k2 / 2,
                         baseline - float(sprite->baselineOffsetFromTop) * k2, k2, c);
        }
    }
}
