#include "overlay/cards/moment/face_off_card.h"

#include <algorithm>
#include <cmath>

#include "overlay/cards/moment/card_font.h"
#include "overlay/cards/moment/moment_easing.h"
#include "overlay/cards/moment/sprite_quad.h"
#include "overlay/graphics/draw.h"
#include "overlay/graphics/text_sprites.h"
#include "overlay/moments/overlay_language.h"

using namespace MomentCurves;

namespace {

constexpr float kPi = 3.14159265f;
const OverlayColor kWhite{1, 1, 1, 1};
const OverlayColor kNone{0, 0, 0, 0};

OverlayColor alpha(OverlayColor c, float a) { return {c.r, c.g, c.b, a}; }
OverlayColor mix(OverlayColor a, OverlayColor b, float m) {
    return {a.r + m * (b.r - a.r), a.g + m * (b.g - a.g), a.b + m * (b.b - a.b), a.a + m * (b.a - a.a)};
}

float pop(float settleTime, float pulse, bool leader) {
    if (!leader || settleTime < 0 || settleTime >= 0.34f) return pulse;
    const float v = settleTime / 0.34f;
    return (1 + 0.16f * std::sin(kPi * v) * (1 - 0.35f * v)) * pulse;
}

// The seat's name wiped in from its aligned edge (left-aligned on the left,
// right-aligned on the right, towards the seam).
void drawName(const Draw& d, const EquityMoments::Seat& seat, int side, float nameX, float baseline, bool headline,
              float reveal) {
    if (reveal <= 0) return;
    const float size = headline ? 86 : 46;
    const auto fit = fitMomentName(seat.name, side > 0, headline);
    auto sprite = d.makeTextSprite(fit.text, 0xFFFFFFFFu, std::nullopt, size, 2, false);
    if (!sprite || !sprite->texture) return;
    const float c = fit.scale, W = float(sprite->width);
    const float measured = measureTextWidthCached(fit.text, momentCardFont(d, fit.text, size), size, 2);
    const float margin = std::max(0.0f, (W - measured) / 2) * c;
    const float left = side < 0 ? nameX - margin : nameX + margin - W * c;
    const float top = baseline - float(sprite->baselineOffsetFromTop) * c, bottom = top + float(sprite->height) * c;
    const float shown = reveal * W * c;
    if (shown * d.s < 0.5f) return;
    if (side < 0) drawSpriteQuad(d, *sprite, left, top, left + shown, bottom, 1, {0, reveal, 0, 1});
    else drawSpriteQuad(d, *sprite, left + W * c - shown, top, left + W * c, bottom, 1, {1 - reveal, 1, 0, 1});
}

// A parallelogram quad from y0 to y1 whose top edge leans `lean` right and bottom edge `lean` left.
void leaningQuad(const Draw& d, float cx, float width, float y0, float y1, float lean, OverlayColor top,
                 OverlayColor bottom) {
    d.shadedQuad({{cx - width / 2 + lean, y0}, {cx + width / 2 + lean, y0}, {cx + width / 2 - lean, y1},
                  {cx - width / 2 - lean, y1}},
                 {top, top, bottom, bottom}, 1);
}

const OverlayColor kSportsNavy{0.12f, 0.21f, 0.33f, 1};

// The face-off drawn in the sports finish (the portrait layout in Sports Mode):
// lit backlights, wider panels that drop in from above and below, big names
// and figures, a seam across the whole screen and no VS badge.
void sportsFinishFaceOff(const EquityMoments::FaceOff& f, const Draw& d, const FaceOffCard::Timing& tm, double now) {
    const float T = float(now - f.start), tau = T - 1.95f;
    const float e = clamp01(2 * T), X3 = tm.exit * tm.exit * tm.exit, shake = tm.shake;
    const OverlayColor goldBright = alpha(SkinTheme::currentGoldBright(), 1);

    const float P = (1 - X3) * (1 - std::pow(1 - clamp01(2 * (T - 0.46f)), 3.0f));
    if (P > 0.01f) {
        for (int side : {-1, 1}) {
            const OverlayColor c = side < 0 ? OverlayColor{0.084f, 0.147f, 0.264f, 1} : OverlayColor{0.12f, 0.2352f, 0.39f, 1};
            auto scaled = [&](float k) { return OverlayColor{c.r * k, c.g * k, c.b * k, 0}; };  // adds light
            leaningQuad(d, 982 + shake + float(side) * 650, 1300, -30, 1110, 114, scaled(0.2f * P), scaled(0.3f * P));
            d.glow(982 + shake + float(side) * 520, 530, 620, c, 0.45f * P);
        }
    }
    const auto mainSweep = easeInOutWindow(now, f.start + 0.64, 0.6);
    const auto leaderSweep = easeInOutWindow(now, f.start + 1.95, 0.6);
    const float shown = std::min(2.5f * e, 1.0f);
    const float B = std::min(backOut((T - 0.66f) / 0.34f, 1.6f), 1.0f), figureAlpha = std::min(2 * B, 1.0f);
    Draw silver = d;
    silver.metalFigures = true;
    for (int side : {-1, 1}) {
        const auto& seat = side < 0 ? f.left : f.right;
        const bool leads = tm.leader == side;
        const float off = float(side) * 1100 * X3 + shake;
        const float panelY = 650 + float(side) * 230 * std::pow(1 - e, 3.0f), panelTop = panelY - 95;
        const float panelX = 960 + float(side) * 430 + off;
        const OverlayColor top = side < 0 ? OverlayColor{0.0576f, 0.1008f, 0.1848f, 1} : OverlayColor{0.296f, 0.3838f, 0.397f, 1};
        const OverlayColor bottom = side < 0 ? OverlayColor{0.0504f, 0.0882f, 0.165f, 1} : OverlayColor{0.1008f, 0.1764f, 0.2772f, 1};

        d.roundedShadow(panelX, panelY + 14, 430, 95, 6, 44, {0, 0, 0, 0.55f * shown});
        Draw::PlateExtras plate;
        plate.sweepPhase = mainSweep ? mainSweep : leads ? leaderSweep : std::nullopt;
        plate.sweepReversed = side < 0;
        plate.opacity = shown;
        const OverlayColor stroke = leads ? alpha(mix(kWhite, goldBright, tm.settle), 0.16f + 0.74f * tm.settle)
                                          : alpha(kWhite, 0.16f);
        d.styledPlate(panelX, panelY, 860, 190, 38, top, bottom, 3, stroke, leads ? 1.5f + 1.5f * tm.settle : 1.5f,
                      alpha(top, 0.7f), 44, 0.6f, 0.26f, plate);

        const float figureX = 960 + float(side) * 275 + off;
        d.glow(figureX, panelTop - 195, 370.5f, kSportsNavy, 0.62f * figureAlpha);
        d.glow(figureX, panelTop - 117, 273, kSportsNavy, 0.55f * figureAlpha);
        d.playerPortrait(seat, kSportsNavy, kWhite, figureX, panelTop + 300 * (1 - B), 390, panelTop, figureAlpha, 0, 0,
                         0, true);

        drawName(d, seat, side, (side < 0 ? 164.0f : 1756.0f) + off, panelY + 30.96f, true, tm.reveal);
        if (T >= 1.15f) {
            const double value = (side < 0 ? tm.valueLeft : tm.valueRight) * tm.count;
            silver.rollingFigure(side < 0 ? 2 : 0, leads, 0xFFFFFFFFu, "", value, 960 + float(side) * 36 + off,
                                 panelY + 40.7f, 110, 1, 1, side < 0 ? tm.popLeft : tm.popRight);
        }
        if (leads && tau >= 0 && tau < 0.6f) {
            const float u = tau / 0.6f;
            d.glow(960 + float(side) * 116 + off, panelY, (0.5f + 0.5f * u) * 150, goldBright, (1 - u) * (1 - u));
        }
    }
    const float Y = (1 - X3) * (1 - std::exp2(-10 * clamp01((T - 0.46f) / 0.35f)));
    if (Y > 0.01f) {
        Draw::PlateExtras bar;
        bar.opacity = Y;
        d.styledPlate(982 + shake, 540, 8, 1140 * Y, 0.2f * 1140 * Y, kSportsNavy, kSportsNavy, 1, kNone, 0,
                      alpha(kSportsNavy, 0.55f), 12, 0, 0, bar);
        if (T > 1.1f) {
            const float p = std::fmod(T - 1.1f, 1.8f) / 1.8f, y = 1110 - 1140 * p;
            d.glow((650 - y) * 0.2f + 960 + shake, y, 24, kWhite, std::sin(kPi * p) * 0.6f * Y);
        }
    }
    const float slam = T - 0.6f;
    if (slam >= 0 && slam < 0.45f) {
        const float z = slam / 0.45f;
        Draw::PlateExtras burst;
        burst.opacity = 0.7f * (1 - z) * (1 - z);
        d.styledPlate(960, 650, 12 + 150 * z, 190 + 40 * z, 38, kWhite, kWhite, 2, kNone, 0, alpha(kWhite, 0.7f), 40,
                      0, 0, burst);
    }
}

}  // namespace

namespace FaceOffCard {

std::optional<Timing> timing(const EquityMoments::FaceOff& f, double now) {
    if (now < f.start) return std::nullopt;
    const float T = float(now - f.start);
    Timing t;
    t.exit = clamp01(float((now - f.exitAt) / 0.4));
    const float X3 = t.exit * t.exit * t.exit;
    if (X3 >= 1) return std::nullopt;
    const float e = clamp01(2 * T);
    const float u = T - 0.6f;
    t.shake = (u >= 0 && u < 0.36f) ? 7 * std::sin(18 * kPi * u) * std::exp(-10 * u) : 0;
    const float away = 1100 * (std::pow(1 - e, 3.0f) + X3);
    t.slideLeft = -away + t.shake;
    t.slideRight = away + t.shake;
    t.rise = std::min(backOut(2 * (T - 0.22f), 1.2f), 1.0f);
    t.reveal = 1 - std::exp2(-10 * clamp01(2 * (T - 0.5f)));
    t.count = inOutCubic((T - 1.15f) / 0.8f);
    const float tau = T - 1.95f;
    t.settle = smoothstep(tau / 0.3f);
    t.valueLeft = f.numbers.value(f.left.seatId, now);
    t.valueRight = f.numbers.value(f.right.seatId, now);
    if (T >= 1.95f) t.leader = t.valueLeft >= t.valueRight ? -1 : 1;
    float pulse = 1;
    if (f.numbers.changedAt) {
        const float p = float((now - *f.numbers.changedAt - 0.4125) / 0.34);
        if (p >= 0 && p < 1) pulse = 1 + 0.1f * std::sin(kPi * p) * (1 - 0.35f * p);
    }
    t.popLeft = pop(tau, pulse, t.leader == -1);
    t.popRight = pop(tau, pulse, t.leader == 1);
    t.seam = (1 - X3) * (1 - std::exp2(-10 * clamp01((T - 0.3f) / 0.35f)));
    if (T >= 0.46f) {
        const float q = clamp01(float((now - (f.exitAt - 0.16)) / 0.18));
        const float leave = 1 - q * q * q;
        t.badgeSize = (2.8f - 1.8f * backOut((T - 0.46f) / 0.16f, 1.6f)) * leave;
        t.badgeAlpha = std::min((T - 0.46f) / 0.04f, 1.0f) * leave;
    }
    return t;
}

}  // namespace FaceOffCard

void faceOffCard(const EquityMoments::FaceOff& f, const Draw& d, double now) {
    const auto tm = FaceOffCard::timing(f, now);
    if (!tm) return;
    if (d.sportsFinish) return sportsFinishFaceOff(f, d, *tm, now);
    const float T = float(now - f.start), tau = T - 1.95f;
    const float e = clamp01(2 * T), x = tm->exit;
    const OverlayColor top = alpha(SkinTheme::currentMetalDarkTop(), 1);
    const OverlayColor bottom = alpha(SkinTheme::currentMetalDarkBottom(), 1);
    const OverlayColor goldBright = alpha(SkinTheme::currentGoldBright(), 1);
    const OverlayColor goldDark = alpha(SkinTheme::currentGoldDark(), 1);
    const auto mainSweep = easeInOutWindow(now, f.start + 0.64, 0.6);
    const auto leaderSweep = easeInOutWindow(now, f.start + 1.95, 0.6);

    for (int side : {-1, 1}) {
        const auto& seat = side < 0 ? f.left : f.right;
        const float off = side < 0 ? tm->slideLeft : tm->slideRight;
        const bool leads = tm->leader == side;
        const float panelX = 960 + float(side) * 300 + off;

        d.roundedShadow(panelX, 574, 300, 95, 6, 18, {0, 0, 0, 0.55f});

        Draw::PlateExtras plate;
        plate.sweepPhase = mainSweep ? mainSweep : leads ? leaderSweep : std::nullopt;
        plate.sweepReversed = side < 0;
        plate.sweepStrength = 0.35f;
        const OverlayColor stroke = leads ? alpha(mix(kWhite, goldBright, tm->settle), 0.16f + 0.74f * tm->settle)
                                          : alpha(kWhite, 0.16f);
        const float strokeWidth = leads ? 1.5f + 1.5f * tm->settle : 1.5f;
        d.styledPlate(panelX, 560, 600, 190, 38, top, bottom, 3, stroke, strokeWidth, alpha(top, 0.3f), 18, 0.6f,
                      0.26f, plate);

        const float enter = (1 - e) * (1 - e);
        if (enter > 0.04f) {
            Draw::PlateExtras light;
            light.opacity = std::min(1.3f * enter, 1.0f);
            d.styledPlate(960 + off, 560, 4, 190, 38, alpha(kWhite, 0.9f), alpha(kWhite, 0.9f), 1, kNone, 0,
                          alpha(kWhite, 0.8f), 22, 0, 0, light);
        }
        if (x * x > 0.04f) {
            Draw::PlateExtras light;
            light.opacity = std::min(x * x, 1.0f);
            d.styledPlate(960 + float(side) * 600 + off, 560, 4, 190, 38, alpha(kWhite, 0.9f), alpha(kWhite, 0.9f), 1,
                          kNone, 0, alpha(kWhite, 0.8f), 22, 0, 0, light);
        }

        const float figureX = 960 + float(side) * 450 + off, shown = std::min(2 * tm->rise, 1.0f);
        d.glow(figureX, 485, 170, mix(top, kWhite, 0.35f), 0.32f * shown);
        d.playerPortrait(seat, std::nullopt, kWhite, figureX, 655 + 240 * (1 - tm->rise), 290, 655, shown, 0, 0, 0,
                         true);

        const float nameX = (side < 0 ? 680 : 1240) + off;
        drawName(d, seat, side, nameX, 538, false, tm->reveal);

        if (T >= 1.15f) {
            const double value = (side < 0 ? tm->valueLeft : tm->valueRight) * tm->count;
            d.rollingFigure(side < 0 ? 0 : 2, leads, 0xFFFFFFFFu, "", value, nameX, 632, 96, 1, 1,
                            side < 0 ? tm->popLeft : tm->popRight);
        }
        if (leads && tau >= 0 && tau < 0.6f) {
            const float u = tau / 0.6f;
            d.glow(nameX + (side < 0 ? 80.0f : -80.0f), 598, (0.5f + 0.5f * u) * 150, goldBright, (1 - u) * (1 - u));
        }
    }

    // The seam, its spark, the slam burst and the VS badge.
    const float Y = tm->seam, shake = tm->shake;
    if (Y > 0.01f) {
        Draw::PlateExtras bar;
        bar.opacity = Y;
        bar.sweepStrength = 0.35f;
        d.styledPlate(960 + shake, 560, 8, 190 * Y, 0.2f * 190 * Y, goldBright, goldDark, 1, kNone, 0,
                      alpha(goldBright, 0.6f), 12, 0, 0, bar);
        if (T > 1.1f) {
            const float p = std::fmod(T - 1.1f, 1.8f) / 1.8f, y = 655 - 190 * p;
            d.glow((560 - y) * 0.2f + 960 + shake, y, 24, kWhite, std::sin(kPi * p) * 0.6f * Y);
        }
    }
    const float slam = T - 0.6f;
    if (slam >= 0 && slam < 0.45f) {
        const float z = slam / 0.45f;
        Draw::PlateExtras burst;
        burst.opacity = 0.7f * (1 - z) * (1 - z);
        d.styledPlate(960, 560, 12 + 150 * z, 190 + 40 * z, 38, kWhite, kWhite, 2, kNone, 0, alpha(kWhite, 0.7f), 40,
                      0, 0, burst);
    }
    const float h = tm->badgeSize, a = tm->badgeAlpha, badgeX = 981.4f + shake;
    if (h > 0.01f && a > 0.01f) {
        Draw::PlateExtras badge;
        badge.opacity = a;
        badge.orbitAngle = 2 * kPi * std::fmod(T, 2.2f) / 2.2f - kPi;
        d.styledPlate(badgeX, 453, 98 * h, 98 * h, 0, top, bottom, 49 * h, goldBright, 5 * h,
                      alpha(goldBright, 0.5f), 16, 0.5f, 0.3f, badge);
        const std::string vs = localizeOverlayText("VS");
        if (auto sprite = d.makeTextSprite(vs, 0xFFFFFFFFu, std::nullopt, 40, 0, false); sprite && sprite->texture) {
            const float w = float(sprite->width) * h, top = 453 + 15 * h - float(sprite->baselineOffsetFromTop) * h;
            drawSpriteQuad(d, *sprite, badgeX - w / 2, top, badgeX + w / 2, top + float(sprite->height) * h, a);
        }
    }
    if (slam >= 0 && slam < 0.45f) {
        const float u = slam / 0.45f;
        d.glow(badgeX, 453, (0.5f + 0.5f * u) * 170, kWhite, (1 - u) * (1 - u));
    }
}
