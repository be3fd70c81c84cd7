#include "overlay/cards/moment/needs_card.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "overlay/cards/moment/card_font.h"
#include "overlay/cards/moment/moment_easing.h"
#include "overlay/cards/moment/sprite_quad.h"
#include "overlay/cards/moment/text_fit.h"
#include "overlay/graphics/draw.h"
#include "overlay/graphics/text_sprites.h"
#include "overlay/moments/overlay_language.h"

using namespace MomentCurves;
using Result = EquityMoments::NeedsResult;

namespace {

constexpr float kPi = 3.14159265f;
const OverlayColor kNeedRed{1, 0.301961f, 0.368627f, 1};
const OverlayColor kHitGreen{0.239216f, 0.941176f, 0.541176f, 1};
const OverlayColor kTabRedTop{0.86f, 0.259686f, 0.317020f, 1};
const OverlayColor kTabRedBottom{0.34f, 0.102667f, 0.125333f, 1};
const OverlayColor kTabGreenTop{0.191373f, 0.752941f, 0.432941f, 1};
const OverlayColor kTabGreenBottom{0.076549f, 0.301176f, 0.173176f, 1};
const OverlayColor kSplitGreyTop{0.463922f, 0.494118f, 0.538039f, 1};
const OverlayColor kSplitGreyBottom{0.198824f, 0.211765f, 0.230588f, 1};
const OverlayColor kWhite{1, 1, 1, 1};
const OverlayColor kNone{0, 0, 0, 0};
// The silver stops of metal figures.
const TextRenderer::GlyphGradient kSilver = TextRenderer::GlyphGradient::fourStop(0xFFFFFF, 0xEFF4F8, 0xB5C5D1, 0xEEF3F6);

OverlayColor alpha(OverlayColor c, float a) { return {c.r, c.g, c.b, a}; }
OverlayColor opaque(OverlayColor c) { return alpha(c, 1); }
OverlayColor mix(OverlayColor a, OverlayColor b, float m) {
    return {a.r + m * (b.r - a.r), a.g + m * (b.g - a.g), a.b + m * (b.b - a.b), a.a + m * (b.a - a.a)};
}

std::string normalisedCode(std::string code) {
    const auto b = code.find_first_not_of(" \t\r\n"), e = code.find_last_not_of(" \t\r\n");
    code = b == std::string::npos ? std::string() : code.substr(b, e - b + 1);
    for (auto& ch : code) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (!code.empty() && code[0] == 'T') code.replace(0, 1, "10");
    return code;
}

std::string replaceAll(std::string text, std::string_view mark, const std::string& with) {
    for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += with.size())
        text.replace(at, mark.size(), with);
    return text;
}

// Where the moment stands in its resolution.
struct Phase {
    bool pending = true;
    float r = 0;  // seconds since the resolution
    bool hit = false;
    float heartbeat = 0;
};

Phase phaseOf(const EquityMoments::Needs& needs, float heartbeat, double now) {
    Phase p;
    p.pending = !needs.resolvedAt || now < *needs.resolvedAt;
    p.r = needs.resolvedAt ? float(now - *needs.resolvedAt) : 0;
    p.hit = !p.pending && needs.result == Result::hit;
    p.heartbeat = p.pending ? heartbeat : 0;
    return p;
}

void drawTitleWord(const EquityMoments::Needs& needs, const Draw& d, const Phase& ph, float slide, float A) {
    const float w = ph.pending ? 0 : clamp01((ph.r - 0.25f) / 0.3f);
    std::string key = "%@ NEEDS";
    OverlayColor colour = SkinTheme::currentGoldBright();
    if (w >= 0.5f && needs.result) {
        switch (*needs.result) {
        case Result::hit: key = "%@ HITS", colour = kHitGreen; break;
        case Result::split: key = "%@ SPLITS", colour = kWhite; break;
        case Result::brick: key = "%@ MISSES", colour = SkinTheme::currentTextMuted(); break;
        }
    }
    const float fold = std::abs(1 - 2 * w);
    if (fold <= 0.02f) return;
    const auto fit = TextFit::needsName(needs.seat.name);
    const std::string word = replaceAll(localizeOverlayText(key), "%@", fit.text);
    auto sprite = d.makeTextSprite(word, packColorARGB32(opaque(colour)), std::nullopt, 30, 5, false);
    if (!sprite || !sprite->texture || A <= 0.005f) return;
    const float measured = measureTextWidthCached(word, momentCardFont(d, word, 30), 30, 5);
    const float f = fit.scale, sw = float(sprite->width), sh = float(sprite->height);
    const float left = 462 + slide - std::max(0.0f, (sw - measured) / 2) * f;
    const float top = 918 - float(sprite->baselineOffsetFromTop) * f;
    auto folded = [&](float y) { return 907 + (y - 907) * fold; };
    drawSpriteQuad(d, *sprite, left, folded(top), left + sw * f, folded(top + sh * f), A);
}

void drawFigure(const EquityMoments::Needs& needs, const Draw& d, const Phase& ph, float slide, float A, float b,
                double now) {
    if (A <= 0.005f) return;
    const double V = NeedsCard::figureValue(needs, now);
    float P = 1;
    if (ph.hit && ph.r >= 0.65f && ph.r < 0.99f) {
        const float u = (ph.r - 0.65f) / 0.34f;
        P = 1 + 0.18f * std::sin(kPi * u) * (1 - 0.35f * u);
    }
    const float N = P * b;
    const int digits = figureDigitCount(V);
    const float d0 = measureTextWidthCached("0", std::nullopt, 64, 0);
    const float dPercent = measureTextWidthCached("%", std::nullopt, 32, 0);
    const float blockLeft = 1160 + slide - (d0 * 1.02f * float(digits) + 2.56f + dPercent) * N / 2;
    const float cell = d0 * 1.02f * N;
    const float yb = 952 + 23 * b + 47.36f * (N - b) / 2;
    const float windowTop = yb - 47.36f * N, windowBottom = yb + 6.4f * N;
    const std::optional<TextRenderer::GlyphGradient> stops =
        d.metalFigures ? std::optional<TextRenderer::GlyphGradient>(kSilver) : std::nullopt;

    const auto columns = rollingDigits(V);
    for (std::size_t pos = 0; pos < columns.size(); ++pos) {
        const float cx = blockLeft + (float(pos) + 0.5f) * cell;
        for (const auto& g : columns[pos]) {
            const float opacity = (1 - 0.55f * std::abs(g.offset)) * A;
            if (opacity <= 0.005f) continue;
            auto sprite = d.makeTextSprite(std::to_string(g.digit), 0xFFFFFFFFu, stops, 64, 0, true);
            if (!sprite || !sprite->texture) continue;
            const float w = float(sprite->width) * N, h = float(sprite->height) * N;
            float y0 = yb + g.offset * 66.56f * N - float(sprite->baselineOffsetFromTop) * N, y1 = y0 + h;
            float v0 = 0, v1 = 1;
            if (std::abs(g.offset) > 0.0005f) {
                const float c0 = std::max(y0, windowTop), c1 = std::min(y1, windowBottom);
                if ((c1 - c0) * d.s < 0.5f || h <= 0) continue;
                v0 = (c0 - y0) / h, v1 = (c1 - y0) / h;
                y0 = c0, y1 = c1;
            }
            drawSpriteQuad(d, *sprite, cx - w / 2, y0, cx + w / 2, y1, opacity, {0, 1, v0, v1});
        }
    }
    if (0.9f * A <= 0.005f) return;
    auto percent = d.makeTextSprite("%", 0xFFFFFFFFu, stops, 32, 0, false);
    if (!percent || !percent->texture) return;
    const float measured = measureTextWidthCached("%", momentCardFont(d, "%", 32), 32, 0);
    const float sw = float(percent->width);
    const float left = blockLeft + float(digits) * cell + 2.56f * N - std::max(0.0f, (sw - measured) / 2) * N;
    const float top = yb - 1.28f * N - float(percent->baselineOffsetFromTop) * N;
    drawSpriteQuad(d, *percent, left, top, left + sw * N, top + float(percent->height) * N, 0.9f * A);
}

}  // namespace

namespace NeedsCard {

std::optional<Frame> frame(const EquityMoments::Needs& needs, double now) {
    if (now < needs.start) return std::nullopt;
    float E = 0;
    if (needs.exitAt) {
        const float e = clamp01(float((now - *needs.exitAt) / 0.4));
        E = e * e * e;
    }
    if (E >= 1) return std::nullopt;
    const float t = clamp01(float((now - needs.start) / 0.45));
    return Frame{-1300 * (1 - expoOut(t)) - 1400 * E, 1 - 0.3f * E};
}

OutSlot outSlot(int i, int n) {
    const bool oneRow = n <= 8;
    const float c = oneRow ? 62 : 48;
    const int k = oneRow ? std::max(n, 1) : (n + 1) / 2;
    const int column = i % k, row = i / k;
    return {462 + c / 2 + float(column) * (c + 7), oneRow ? 978.0f : 958.0f + 46 * float(row), c};
}

bool matchesRiver(const std::string& out, const std::optional<std::string>& river) {
    if (!river) return false;
    const std::string code = normalisedCode(out);
    return !code.empty() && code == normalisedCode(*river);
}

double figureValue(const EquityMoments::Needs& needs, double now) {
    double v = needs.equity;
    if (needs.resolvedAt && now >= *needs.resolvedAt) {
        const double target = needs.result == Result::hit ? 100 : needs.result == Result::split ? 50 : 0;
        const double r = now - *needs.resolvedAt;
        v = needs.equity + (target - needs.equity) * inOutCubic(float((r - 0.2) / 0.45));
    }
    if (!std::isfinite(v)) v = 0;
    return std::clamp(v, 0.0, 100.0);
}

}  // namespace NeedsCard

void needsCard(const EquityMoments::Needs& needs, const Draw& d, float heartbeat, double now) {
    const auto fr = NeedsCard::frame(needs, now);
    if (!fr) return;
    const float dx = fr->slide, A = fr->opacity;
    const float t = clamp01(float((now - needs.start) / 0.45));
    const Phase ph = phaseOf(needs, heartbeat, now);
    const float r = ph.r, h = ph.heartbeat;
    const OverlayColor darkTop = opaque(SkinTheme::currentMetalDarkTop());
    const OverlayColor darkBottom = opaque(SkinTheme::currentMetalDarkBottom());

    // Drop shadow under the bar.
    if (0.55f * A > 0.005f) d.roundedShadow(675 + dx, 964, 615, 80, 6, 16, {0, 0, 0, 0.55f * A});

    // Main plate, with the hit sweep or the intro sweep.
    {
        Draw::PlateExtras x;
        x.opacity = A;
        OverlayColor stroke = alpha(kWhite, 0.16f);
        const auto hitSweep = ph.hit ? easeInOutWindow(r, 0.05, 0.6) : std::nullopt;
        if (hitSweep) {
            x.sweepPhase = *hitSweep, x.tintSweepWithStroke = true, x.sweepStrength = 0.5f;
            stroke = alpha(kHitGreen, 0.30f);
        } else {
            x.sweepPhase = easeInOutWindow(now, needs.start + 0.35, 0.55);
            x.sweepStrength = 0.3f;
        }
        d.styledPlate(675 + dx, 952, 1230, 160, 32, darkTop, darkBottom, 3, stroke, 1.5f, kNone, 0, 0.55f, 0.16f, x);
    }

    // Leading-edge flash while the bar slides in.
    if (t < 1) {
        const float f = std::exp2(-10 * t);
        const float k = f > 0.04f ? std::min(1.2f * f, 1.0f) : 0;
        if (k > 0.02f) {
            Draw::PlateExtras x;
            x.opacity = k;
            d.styledPlate(1290 + dx, 952, 4, 160, 32, alpha(kWhite, 0.9f), alpha(kWhite, 0.9f), 1, kNone, 0,
                          alpha(kWhite, 0.8f), 22, 0, 0, x);
        }
    }

    // Name tab: red, turning green on a hit.
    {
        const float m = ph.hit ? smoothstep(4 * r) : 0;
        const OverlayColor top = mix(kTabRedTop, kTabGreenTop, m), bottom = mix(kTabRedBottom, kTabGreenBottom, m);
        const float g = 0.18f + 0.3f * h + 0.35f * m * (1 - smoothstep((r - 0.3f) / 1.2f));
        Draw::PlateExtras x;
        x.opacity = A;
        d.styledPlate(250 + dx, 952, 380, 160, 32, opaque(top), opaque(bottom), 3, alpha(kWhite, 0.16f), 1.5f,
                      alpha(top, g), 14, 0.6f, 0.26f, x);
    }

    // Halo behind the player.
    {
        float intensity = 0;
        if (ph.pending) intensity = 0.18f + 0.4f * h;
        else if (ph.hit) intensity = 0.55f * (1 - smoothstep((r - 0.2f) / 1.2f));
        d.glow(250 + dx, 832, 200, ph.hit ? kHitGreen : kNeedRed, intensity * A);
    }

    // The player rises into place from behind the bar's floor.
    {
        const float p = backOut(float((now - needs.start - 0.1) / 0.45), 1.2f);
        d.playerPortrait(needs.seat, std::nullopt, kWhite, 250 + dx, 1032 + 280 * (1 - p), 470, 1032,
                         std::min(2 * p, 1.0f) * A, 0, 0, 0, true);
    }

    drawTitleWord(needs, d, ph, dx, A);

    // Outs, dealt 50 ms apart; after the resolution the ones that did not come fade.
    const int n = int(needs.cards.size());
    const float R = ph.pending ? 0 : smoothstep(r / 0.3f);
    struct Held {
        std::string code;
        float x, y, width;
    };
    std::optional<Held> held;
    for (int i = 0; i < n; ++i) {
        const std::string& code = needs.cards[std::size_t(i)];
        const float a = float(now - (needs.start + 0.3 + 0.05 * i));
        const auto slot = NeedsCard::outSlot(i, n);
        const float pop = std::min(backOut(4 * a, 1.8f), 1.15f);
        const bool matches = NeedsCard::matchesRiver(code, needs.river);
        if (ph.hit && matches) {  // lifted out after the others
            if (!held) held = Held{code, slot.x + dx, slot.y, slot.width * pop};
            continue;
        }
        if (a < 0) continue;
        const float fade = inOutCubic((a - 0.04f) / 0.2f);
        float D = 0;
        if (!ph.pending) D = (needs.result == Result::split && matches) ? 0 : 0.65f * R;
        d.card(code, slot.x + dx, slot.y, slot.width * pop, 1 - fade, (1 - D) * A, 0.25f * R);
    }

    // The river card lifted out with a ring and a shine.
    if (held && held->width > 0) {
        const float c = NeedsCard::outSlot(0, n).width;
        const float q = std::min(backOut((r - 0.05f) / 0.35f, 1.6f), 1.2f);
        const float y = held->y - 8 * q, W = held->width * (1 + 0.25f * q);
        d.glow(held->x, y, 1.1f * c, kHitGreen, 0.6f * q * A);
        d.card(held->code, held->x, y, W, 0, A, 0);
        if (r < 0.6f) {
            const float p = r / 0.6f, rho = 36 + 96 * (1 - std::pow(1 - p, 3.0f));
            Draw::PlateExtras x;
            x.opacity = (1 - p) * (1 - p) * A;
            d.styledPlate(held->x, y, 2 * rho, 2 * rho, 0, kNone, kNone, rho, kHitGreen, 1 + 3 * (1 - p),
                          alpha(kHitGreen, 0.7f), 12, 0, 0, x);
        }
        if (auto v = easeInOutWindow(r, 0.15, 0.4)) {
            Draw::PlateExtras x;
            x.opacity = A, x.sweepPhase = *v, x.sweepStrength = 0.6f;
            d.styledPlate(held->x, y, W, W * 432 / 512, 0, kNone, kNone, 4, kNone, 0, kNone, 0, 0, 0, x);
        }
    }

    // Badge with the chance.
    const float b = std::min(backOut(float((now - needs.start - 0.2) / 0.35), 1.6f), 1.2f) * (1 + 0.06f * h);
    {
        const OverlayColor K = ph.pending ? kNeedRed : ph.hit ? kHitGreen : SkinTheme::currentTextMuted();
        Draw::PlateExtras x;
        x.opacity = A;
        d.styledPlate(1160 + dx, 952, 210 * b, 116 * b, 0, darkTop, darkBottom, 14 * b, alpha(K, 0.95f), 3 * b,
                      alpha(K, 0.22f + 0.5f * h), 18, 0.45f, 0.18f, x);
    }
    drawFigure(needs, d, ph, dx, A, b, now);

    // Result stamp.
    if (!ph.pending && needs.result) {
        switch (*needs.result) {
        case Result::hit:
            d.stamp(localizeOverlayText("HIT"), 930 + dx, 892, 88, kTabGreenTop, kTabGreenBottom, r, A);
            break;
        case Result::split:
            d.stamp(localizeOverlayText("SPLIT"), 930 + dx, 892, 80, kSplitGreyTop, kSplitGreyBottom, r, A);
            break;
        case Result::brick:
            d.stamp(localizeOverlayText("BRICK"), 930 + dx, 892, 80, SkinTheme::currentMetalLightMid(),
                    SkinTheme::currentMetalLightBottom(), r, A);
            break;
        }
    }
}
