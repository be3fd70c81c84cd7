#include <algorithm>
#include <cmath>

#include "overlay/engine/card_atlas.h"
#include "overlay/graphics/draw.h"
#include "overlay/graphics/text_sprites.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kCardAspect = 432.0f / 512.0f;
constexpr float kStampSine = 0.119712204f;  // about 6.9°

QuadVertex vertex(Point2 p, float u, float v, const OverlayColor& c) { return {p[0], p[1], u, v, c.r, c.g, c.b, c.a}; }

// Two triangles of the corners TL, TR, BR, BL.
std::vector<QuadVertex> quad(const std::array<Point2, 4>& p, const std::array<float, 4>& uv,
                             const std::array<OverlayColor, 4>& c) {
    const std::array<Point2, 4> t{{{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}}};
    auto at = [&](int i) { return vertex(p[size_t(i)], t[size_t(i)][0], t[size_t(i)][1], c[size_t(i)]); };
    return {at(0), at(1), at(3), at(1), at(2), at(3)};
}

OverlayColor premultiplied(OverlayColor c, float opacity) {
    const float a = c.a * opacity;
    return {c.r * a, c.g * a, c.b * a, a};
}

float backOut(float x, float c) {
    x = std::clamp(x, 0.0f, 1.0f) - 1;
    return 1 + (c + 1) * x * x * x + c * x * x;
}

}  // namespace

void Draw::roundedShadow(float cx, float cy, float halfWidth, float halfHeight, float radius, float sigma,
                         OverlayColor color) const {
    if (!enc || !shadow || color.a <= 0.005f || halfWidth <= 0 || halfHeight <= 0) return;
    const float sg = std::max(sigma * s, 0.5f);
    const float hw = halfWidth * s, hh = halfHeight * s, grow = 3 * sg + 6 * s;
    const Point2 c = toSurface(cx, cy);
    const std::array<float, 4> shape{hw, hh, radius * s, sg};
    const std::array<float, 2> halfExtent{hw + grow, hh + grow}, offset{0, 0};
    enc->setRenderPipelineState(shadow);
    enc->setFragmentBytes(shape.data(), sizeof shape, 0);
    enc->setFragmentBytes(halfExtent.data(), sizeof halfExtent, 1);
    enc->setFragmentBytes(offset.data(), sizeof offset, 2);
    const float x0 = c[0] - halfExtent[0], x1 = c[0] + halfExtent[0], y0 = c[1] - halfExtent[1],
                y1 = c[1] + halfExtent[1];
    emit(shadow, quad({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}, {0, 0, 1, 1}, {color, color, color, color}));
}

void Draw::card(const std::string& code, float cx, float cy, float width, float flip, float opacity,
                float dim) const {
    if (opacity <= 0.005f || width <= 0) return;
    const float squeeze = std::abs(std::cos(kPi * flip));
    if (squeeze <= 0.01f) return;
    const bool back = flip >= 0.5f;
    std::optional<std::array<float, 4>> uv;
    if (back) {
        if (atlas) uv = atlas->backUVRect();
    } else {
        if (!CardAtlas::parseCard(code)) return;
        if (atlas) uv = atlas->uvRect(code);
    }
    const float w = width * squeeze, h = width * kCardAspect;
    roundedShadow(cx, cy + 4, w / 2, h / 2, std::min({6.0f, w / 2, h / 2}), 6, {0, 0, 0, 0.5f * opacity});
    const float b = (1 - dim) * (1 - 0.35f * (1 - squeeze)) * opacity;
    const std::array<Point2, 4> corners{toSurface(cx - w / 2, cy - h / 2), toSurface(cx + w / 2, cy - h / 2),
                                        toSurface(cx + w / 2, cy + h / 2), toSurface(cx - w / 2, cy + h / 2)};
    if (atlas && atlas->texture && uv) {
        const OverlayColor vc{b, b, b, opacity};
        emit(textured, quad(corners, *uv, {vc, vc, vc, vc}), atlas->texture);
        return;
    }
    // Without the atlas: a plain stand-in of the card's face or back.
    const float shade = back ? 0.25f : 0.92f;
    const OverlayColor c{shade * b, shade * b, (back ? 0.45f : 0.92f) * b, opacity};
    emit(solid, quad(corners, {0, 0, 1, 1}, {c, c, c, c}));
}

void Draw::stamp(const std::string& word, float cx, float cy, float size, OverlayColor first, OverlayColor second,
                 double elapsed, float opacity) const {
    if (elapsed < 0 || word.empty()) return;
    const float alpha = opacity * float(std::min(elapsed / 0.06, 1.0));
    if (alpha <= 0.005f) return;
    const float z = 2.6f + (1 - 2.6f) * backOut(float(elapsed / 0.2), 1.3f);
    const float sn = -kStampSine, cs = std::sqrt(1 - kStampSine * kStampSine);
    // Corners of a box of half extents (hx, hy) about the centre moved by (dx, dy), turned by the tilt.
    auto box = [&](float hx, float hy, float dx, float dy) {
        auto turn = [&](float x, float y) { return toSurface(cx + dx + x * cs - y * sn, cy + dy + x * sn + y * cs); };
        return std::array<Point2, 4>{turn(-hx, -hy), turn(hx, -hy), turn(hx, hy), turn(-hx, hy)};
    };
    const float textWidth = measureTextWidthCached(word, std::nullopt, size, 2);
    const float hx = (textWidth / 2 + 0.45f * size) * z, hy = 0.65f * size * z, rim = 4 * z;
    const OverlayColor shade{0, 0, 0, 0.35f * alpha}, white{alpha, alpha, alpha, alpha};
    emit(solid, quad(box(hx + rim, hy + rim, 0, 6 * z), {0, 0, 1, 1}, {shade, shade, shade, shade}));
    emit(solid, quad(box(hx + rim, hy + rim, 0, 0), {0, 0, 1, 1}, {white, white, white, white}));
    const OverlayColor top = premultiplied(first, alpha), bottom = premultiplied(second, alpha);
    emit(solid, quad(box(hx, hy, 0, 0), {0, 0, 1, 1}, {top, top, bottom, bottom}));
    auto sprite = makeTextSprite(word, 0xFFFFFFFFu, std::nullopt, size, 2, true);
    if (!sprite || !sprite->texture) return;
    const float sw = float(sprite->width) * z / 2, sh = float(sprite->height) * z / 2;
    emit(textured, quad(box(sw, sh, 0, 0), {0, 0, 1, 1}, {white, white, white, white}), sprite->texture);
}

int figureDigitCount(double value) { return value < 9.5 ? 1 : value < 99.5 ? 2 : 3; }

std::vector<std::vector<RollingGlyph>> rollingDigits(double value) {
    const int digits = figureDigitCount(value);
    std::vector<std::vector<RollingGlyph>> columns;
    for (int e = digits - 1; e >= 0; --e) {
        double d = value;
        if (e > 0) {
            const double p = std::pow(10.0, e);
            const double x = std::clamp(std::fmod(value, p) - (p - 1), 0.0, 1.0);
            d = std::floor(value / p) + x * x * (3 - 2 * x);
        }
        const double k = std::floor(d);
        const float phi = float(d - k);
        std::vector<RollingGlyph> glyphs;
        for (const RollingGlyph g : {RollingGlyph{int(std::fmod(k, 10.0)), -phi},
                                     RollingGlyph{int(std::fmod(k + 1, 10.0)), 1 - phi}})
            if (std::abs(g.offset) < 0.999f) glyphs.push_back(g);
        columns.push_back(std::move(glyphs));
    }
    return columns;
}

void Draw::rollingFigure(int alignment, bool leader, std::uint32_t color, const std::string& prefix, double value,
                         float x, float baselineY, float size, float opacity, float scale, float pop) const {
    if (opacity <= 0.005f) return;
    if (!std::isfinite(value)) value = 0;
    value = std::clamp(value, 0.0, 100.0);
    const float N = scale * pop;
    const int digits = figureDigitCount(value);
    std::optional<TextRenderer::GlyphGradient> stops;
    if (leader) stops = SkinTheme::currentPlateGradient();
    else if (metalFigures) stops = TextRenderer::GlyphGradient::fourStop(0xFFFFFF, 0xEFF4F8, 0xB5C5D1, 0xEEF3F6);
    auto fontFor = [&](const std::string& t, float z) -> std::optional<std::string> {
        if (!sportsFinish) return std::nullopt;
        if (auto title = titleFontOverride(t, z)) return title->first;
        return std::nullopt;
    };
    const float prefixWidth = prefix.empty() ? 0 : measureTextWidthCached(prefix, fontFor(prefix, size), size, 0);
    const float cell = 1.02f * measureTextWidthCached("0", std::nullopt, size, 0);
    const float percentWidth = measureTextWidthCached("%", fontFor("%", size / 2), size / 2, 0);
    const float total = (prefixWidth + float(digits) * cell + 0.04f * size + percentWidth) * N;
    const float left = x - total * (alignment == 1 ? 0.5f : alignment == 2 ? 1.0f : 0.0f);
    const float windowTop = baselineY - 0.74f * size * N, windowBottom = baselineY + 0.1f * size * N;

    // A sprite placed by its measured text from `at`, its v range cut to the window when rolling.
    auto place = [&](const TextRenderer::CachedGlyph& g, float measured, float at, float top, bool clip, float a) {
        const float w = float(g.width) * N, h = float(g.height) * N;
        const float x0 = at - std::max(0.0f, (float(g.width) - measured) / 2) * N;
        float y0 = top, y1 = top + h, v0 = 0, v1 = 1;
        if (clip) {
            const float c0 = std::max(y0, windowTop), c1 = std::min(y1, windowBottom);
            if ((c1 - c0) * s < 0.5f || h <= 0) return;
            v0 = (c0 - y0) / h, v1 = (c1 - y0) / h, y0 = c0, y1 = c1;
        }
        const OverlayColor vc{a, a, a, a};
        emit(textured, quad({toSurface(x0, y0), toSurface(x0 + w, y0), toSurface(x0 + w, y1), toSurface(x0, y1)},
                            {0, v0, 1, v1}, {vc, vc, vc, vc}),
             g.texture);
    };
    if (!prefix.empty())
        if (auto g = makeTextSprite(prefix, color, stops, size, 0, true); g && g->texture)
            place(*g, prefixWidth, left, baselineY - float(g->baselineOffsetFromTop) * N, false, opacity);
    const auto columns = rollingDigits(value);
    const float digitsLeft = left + prefixWidth * N;
    for (std::size_t pos = 0; pos < columns.size(); ++pos) {
        for (const auto& glyph : columns[pos]) {
            const float a = (1 - 0.55f * std::abs(glyph.offset)) * opacity;
            if (a <= 0.005f) continue;
            auto g = makeTextSprite(std::to_string(glyph.digit), color, stops, size, 0, true);
            if (!g || !g->texture) continue;
            const float cx = digitsLeft + (float(pos) + 0.5f) * cell * N, w = float(g->width) * N;
            const float top = baselineY + glyph.offset * 1.04f * size * N - float(g->baselineOffsetFromTop) * N;
            place(*g, float(g->width), cx - w / 2, top, std::abs(glyph.offset) > 0.0005f, a);
        }
    }
    if (0.9f * opacity <= 0.005f) return;
    if (auto g = makeTextSprite("%", color, stops, size / 2, 0, false); g && g->texture)
        place(*g, percentWidth, digitsLeft + float(digits) * cell * N + 0.04f * size * N,
              baselineY - 0.02f * size * N - float(g->baselineOffsetFromTop) * N, false, 0.9f * opacity);
}
