#include "overlay/graphics/outs_strip_head.h"

#include <algorithm>
#include <cmath>

#include "overlay/graphics/outs_strip_paint.h"
#include "overlay/graphics/text_sprites.h"
#include "overlay/moments/overlay_language.h"

namespace OutsStrip {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kCountNavy = 0xFF1E3554;

std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return text;
}

bool hasName(const std::optional<std::string>& name) { return name && !name->empty(); }

OverlayColor opaque(OverlayColor c) {
    c.a = 1;
    return c;
}

void drawSportsHead(const std::string& word, const std::string& countText, const std::optional<std::string>& name,
                    float width, float s, float a, float glowAlpha, float x0, float y0, float offsetX,
                    const Context& ctx) {
    Draw d = *ctx.sports;
    d.s = s;
    d.o = {x0 + offsetX * s, y0};
    const auto [titleBox, countBox] = measureHeadText(word, countText, name);

    if (0.45f * a > 0.005f) {
        const Point2 tl = d.toSurface(0, 5);
        const float w = width * s, h = kHeadHeight * s;
        paint::roundedShadow(ctx, tl[0], tl[1], w, h, 30 * s, std::min({3 * s, w / 2, h / 2}), std::max(9 * s, 0.5f),
                             0.45f * a);
    }
    const auto& sheet = SkinTheme::current().sheet;
    Draw::PlateExtras extras;
    extras.sweepStrength = 0.35f;
    extras.opacity = a;
    const OverlayColor none{0, 0, 0, 0};
    const float titleCentre = (kHeadLean + titleBox) / 2;
    d.styledPlate(titleCentre, 24, titleBox, kHeadHeight, kHeadLean, opaque(sheet.metalDarkTop),
                  opaque(sheet.metalDarkBottom), 3, {1, 1, 1, 0.16f}, 1.5f, none, 0, 0.55f, 0.2f, extras);
    const float countCentre = titleBox + (countBox + kHeadLean) / 2;
    d.styledPlate(countCentre, 24, countBox, kHeadHeight, kHeadLean, {0.296f, 0.3838f, 0.397f, 1},
                  {0.1008f, 0.1764f, 0.2772f, 1}, 3, {0.12f, 0.21f, 0.33f, 0.55f}, 1.5f,
                  {0.12f, 0.21f, 0.33f, glowAlpha}, 12, 0.55f, 0.2f, extras);
    if (a <= 0.005f) return;
    if (auto title = d.makeTextSprite(headTitleText(word, name), kWhite, std::nullopt, 26, 3, false))
        d.drawSprite(*title, titleCentre - float(title->width) / 2, 33.49f - float(title->baselineOffsetFromTop), 1, a);
    if (auto count = d.makeTextSprite(countText, kCountNavy, std::nullopt, 31, 0, false))
        d.drawSprite(*count, countCentre - float(count->width) / 2, 35.16f - float(count->baselineOffsetFromTop), 1,
                     a);
}

}  // namespace

OutsHeadLabel outsStripHeadLabel(const std::vector<std::string>& outs, const std::vector<std::string>& chop) {
    if (!outs.empty()) return {"OUTS", std::to_string(outs.size()), outs, int(chop.size())};
    return {"CHOP", std::to_string(chop.size()), chop, 0};
}

std::string headTitleText(const std::string& word, const std::optional<std::string>& name) {
    std::string title = localizeOverlayText(word);
    if (hasName(name)) return upperAscii(*name) + "  " + title;
    return title;
}

std::pair<float, float> measureHeadText(const std::string& word, const std::string& countText,
                                        const std::optional<std::string>& name) {
    const float titleBox = measureTextWidthCached(headTitleText(word, name), std::nullopt, 26, 3) + 30;
    std::string measured = countText;
    if (measured.find(':') != std::string::npos)
        for (char& c : measured)
            if (c >= '0' && c <= '9') c = '0';  // a running clock keeps one width
    const float countBox = std::max(measureTextWidthCached(measured, std::nullopt, 31, 0) + 24, 46.0f);
    return {titleBox, countBox};
}

std::optional<TextRenderer::CachedGlyph> headWordSprite(const std::string& word, const Context& ctx) {
    return paint::plainGlyph(ctx, localizeOverlayText(word), 19, 2, packColorARGB32(SkinTheme::current().sheet.gold));
}

std::optional<TextRenderer::CachedGlyph> headNameGlyph(const std::string& name, const Context& ctx) {
    return paint::plainGlyph(ctx, upperAscii(name), 24, 1.2, kWhite);
}

std::optional<TextRenderer::CachedGlyph> headCountGlyph(const std::string& count, const Context& ctx) {
    return paint::plainGlyph(ctx, count, 31, 0.5, kWhite);
}

float outsStripHeadWidth(const std::string& word, const std::string& countText,
                         const std::optional<std::string>& name, const Context& ctx) {
    if (ctx.sports) {
        // Ask for the title now so a miss is being made by the time it is drawn.
        (void)ctx.sports->makeTextSprite(headTitleText(word, name), kWhite, std::nullopt, 26, 3, false);
        const auto [titleBox, countBox] = measureHeadText(word, countText, name);
        return titleBox + countBox + kHeadLean;
    }
    float width = 53;
    if (hasName(name))
        if (auto g = headNameGlyph(*name, ctx)) width += float(g->width) + 12;
    if (auto g = headWordSprite(word, ctx)) width += float(g->width);
    if (auto g = headCountGlyph(countText, ctx)) width += float(g->width) + 8;
    return width;
}

void drawOutsHeadPlate(const Context& ctx, float W, float H, float L, float G, float s, float a, float x0, float y0,
                       float offsetX) {
    auto at = [&](float u, float v) { return Point2{x0 + (u + offsetX) * s, y0 + v * s}; };
    const auto& sheet = SkinTheme::current().sheet;
    using paint::times;

    // Shadow: the plate moved by (2, 3).
    const Point2 shadowAt = at(2, 3);
    const float hw = W * s / 2, hh = H * s / 2;
    paint::roundedShadow(ctx, shadowAt[0], shadowAt[1], W * s, H * s, 15 * s, std::min({3 * s, hw, hh}),
                         std::max(4 * s, 0.5f), 0.45f * a);

    // Light body, then the dark body inset by 2 (k keeps the slant).
    const OverlayColor lightTop = times(sheet.metalLightTop, a), lightBottom = times(sheet.metalLightBottom, a);
    paint::solidQuad(ctx, {at(L, 0), at(W, 0), at(W - L, H), at(0, H)}, {lightTop, lightTop, lightBottom, lightBottom});
    const float k = 2 * L / H;
    const OverlayColor darkTop = times(sheet.metalDarkTop, a), darkBottom = times(sheet.metalDarkBottom, a);
    paint::solidQuad(ctx, {at(L + 2 - k, 2), at(W - k - 2, 2), at(W - L + k - 2, H - 2), at(k + 2, H - 2)},
                     {darkTop, darkTop, darkBottom, darkBottom});

    // Sheen over the top 42 %.
    const OverlayColor sheen{0.1f * a, 0.1f * a, 0.1f * a, 0.1f * a}, clear{0, 0, 0, 0};
    paint::solidQuad(ctx,
                     {at(L + 2 - k, 2), at(W - k - 2, 2), at(W - 0.42f * L - 2, 0.42f * H),
                      at(L - 0.42f * L + 2, 0.42f * H)},
                     {sheen, sheen, clear, clear});

    // The gold stripe along the left edge.
    if (G > 0) {
        const OverlayColor top = times(sheet.goldPlate0, a), bottom = times(sheet.goldPlate60, a);
        paint::solidQuad(ctx, {at(L, 0), at(L + G, 0), at(G, H), at(0, H)}, {top, top, bottom, bottom});
    }
}

void drawOutsStripHead(const std::string& word, const std::string& countText, const std::optional<std::string>& name,
                       float width, float s, float a, float glowAlpha, float x0, float y0, float offsetX,
                       const Context& ctx) {
    if (ctx.sports) {
        drawSportsHead(word, countText, name, width, s, a, glowAlpha, x0, y0, offsetX, ctx);
        return;
    }
    drawOutsHeadPlate(ctx, width, kHeadHeight, kHeadLean, 5, s, a, x0, y0, offsetX);
    // Texts left to right from 29, each vertically centred; a glyph not cached
    // yet is skipped and does not move the cursor.
    float cursor = 29;
    auto place = [&](const TextRenderer::CachedGlyph& g, float centreY) {
        paint::glyphQuad(ctx, g, x0 + (cursor + offsetX) * s, y0 + (centreY - float(g.height) / 2) * s, s, a);
    };
    if (hasName(name))
        if (auto g = headNameGlyph(*name, ctx)) {
            place(*g, 24);
            cursor += float(g->width) + 12;
        }
    if (auto g = headWordSprite(word, ctx)) {
        place(*g, 24);
        cursor += float(g->width) + 8;
    }
    if (auto g = headCountGlyph(countText, ctx)) place(*g, 25);
}

}  // namespace OutsStrip
