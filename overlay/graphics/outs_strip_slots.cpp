#include "overlay/graphics/outs_strip_slots.h"

#include <algorithm>

#include "overlay/engine/card_atlas.h"
#include "overlay/graphics/outs_strip_head.h"
#include "overlay/graphics/outs_strip_paint.h"
#include "overlay/graphics/text_sprites.h"
#include "overlay/moments/overlay_language.h"

namespace OutsStrip {

namespace {

constexpr float kSlotGap = 5;
constexpr float kRowPitch = 45.6f + 6;
constexpr float kRowInset = (48 - 45.6f) / 2;
constexpr float kChopHeight = 32;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

std::optional<TextRenderer::CachedGlyph> chopWordGlyph(const Context& ctx) {
    return paint::plainGlyph(ctx, localizeOverlayText("CHOP"), 14, 1.5,
                             packColorARGB32(SkinTheme::current().sheet.silverPlate40));
}
std::optional<TextRenderer::CachedGlyph> chopCountGlyph(int count, const Context& ctx) {
    return paint::plainGlyph(ctx, std::to_string(count), 21, 0.5, kWhite);
}

// The measured width of a sprite's text as Draw::makeTextSprite sets it
// (the sports finish swaps in the title face for lettered titles).
float spriteTextWidth(const Draw& d, const std::string& text, float size, float spacing) {
    if (d.sportsFinish)
        if (auto title = titleFontOverride(text, size))
            return measureTextWidthCached(text, title->first, float(title->second), spacing);
    return measureTextWidthCached(text, std::nullopt, size, spacing);
}

void drawSportsChop(int count, const Context& ctx, float x0, float y0, float w, float k, float a) {
    Draw d = *ctx.sports;
    d.s = k;
    d.o = {x0, y0};
    const auto& sheet = SkinTheme::current().sheet;
    Draw::PlateExtras extras;
    extras.sweepStrength = 0.35f;
    extras.opacity = a;
    OverlayColor top = sheet.metalDarkTop, bottom = sheet.metalDarkBottom;
    top.a = bottom.a = 1;
    d.styledPlate(w / 2, 16, w - 10, kChopHeight, 10, top, bottom, 3, {1, 1, 1, 0.16f}, 1.5f, {0, 0, 0, 0}, 0, 0.55f,
                  0.2f, extras);
    if (a <= 0.005f) return;
    // Sprites are padded on both sides; place the measured text itself.
    const std::string word = localizeOverlayText("CHOP");
    if (auto g = d.makeTextSprite(word, kWhite, std::nullopt, 15, 2, false)) {
        const float text = spriteTextWidth(d, word, 15, 2);
        d.drawSprite(*g, 15 - (float(g->width) - text) / 2, 21.475f - float(g->baselineOffsetFromTop), 1, a);
    }
    const std::string digits = std::to_string(count);
    if (auto g = d.makeTextSprite(digits, kWhite, std::nullopt, 21, 0, false)) {
        const float text = spriteTextWidth(d, digits, 21, 0);
        d.drawSprite(*g, w - 13 - text - (float(g->width) - text) / 2, 23.56f - float(g->baselineOffsetFromTop), 1,
                     a);
    }
}

}  // namespace

const Point2& outsCardSlotSize() {
    static const Point2 size{54, 45.6f};
    return size;
}

SlotLayout layoutOutsSlots(const std::vector<std::string>& cards, int chopCount, int maxColumns, const Context& ctx,
                           float headWidth) {
    maxColumns = std::max(maxColumns, 1);
    // The kinds in order: cards (the last card place becomes "+n" when more
    // are given than two rows hold), then the CHOP slot.
    const size_t capacity = size_t(2 * maxColumns);
    const bool overflow = cards.size() > capacity;
    const size_t shown = overflow ? capacity - 1 : cards.size();
    const size_t count = shown + (overflow ? 1 : 0) + (chopCount > 0 ? 1 : 0);

    SlotLayout layout;
    layout.slots.reserve(count);
    layout.right = headWidth;
    const float start = headWidth + 10;
    const float limit = 59.0f * float(maxColumns) - 5 + 0.5f;
    float x = start;
    int row = 0;
    for (size_t i = 0; i < count; ++i) {
        const bool isCard = i < shown, isMore = overflow && i == shown;
        const float w = isCard || isMore ? outsCardSlotSize()[0] : chopSlotWidth(chopCount, ctx);
        if (x > start && x - start + w > limit) {
            ++row;
            x = start;
        }
        Slot& slot = layout.slots.emplace_back();
        if (isCard)
            slot.kind.emplace<Slot::Card>().code = cards[i];
        else if (isMore)
            slot.kind.emplace<Slot::More>().count = int(cards.size() - shown);
        else
            slot.kind.emplace<Slot::Chop>().count = chopCount;
        slot.origin = {x, float(row) * kRowPitch + kRowInset};
        slot.width = w;
        slot.index = int(i);
        layout.right = std::max(layout.right, x + w);
        x += w + kSlotGap;
    }
    const int rows = layout.slots.empty() ? 0 : row + 1;
    layout.height = std::max(48.0f, kRowInset + float(rows) * 45.6f + float(std::max(rows - 1, 0)) * 6);
    return layout;
}

float chopSlotWidth(int count, const Context& ctx) {
    float width = 22;
    if (auto g = chopWordGlyph(ctx)) width += float(g->width) + 6;
    if (auto g = chopCountGlyph(count, ctx)) width += float(g->width);
    return width;
}

void drawOutsCardSlot(const std::string& code, const Context& ctx, float x, float y, float w, float h, float a) {
    if (!ctx.atlas || !ctx.atlas->texture) return;
    const auto uv = ctx.atlas->uvRect(code);
    if (!uv) return;
    if (ctx.sports) {
        // Two soft layers under a slightly larger rectangle, dropped by 8 % of the height.
        const float sw = 1.12f * w, sh = 1.12f * h;
        const float sx = x + w / 2 - sw / 2, sy = y + h / 2 + 0.08f * h - sh / 2;
        const float radius = std::clamp(std::min(sw, sh) / 2, 0.0f, 4.0f);
        for (float spread : {0.22f, 0.1f})
            paint::roundedShadow(ctx, sx, sy, sw, sh, 3 * spread * w + 4, radius, std::max(0.5f, spread * w), 0.6f * a);
    }
    paint::roundedShadow(ctx, x + 1.5f, y + 2.5f, w, h, 10.5f, std::clamp(std::min(w, h) / 2, 0.0f, 3.0f), 2.5f,
                         0.55f * a);
    paint::texturedQuad(ctx, ctx.atlas->texture, {{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}}, *uv,
                        {a, a, a, a});
}

void drawOutsMoreSlot(int count, const Context& ctx, float x, float y, float w, float h, float a) {
    const auto& sheet = SkinTheme::current().sheet;
    const OverlayColor top = paint::times(sheet.metalDarkTop, a), bottom = paint::times(sheet.metalDarkBottom, a);
    paint::solidQuad(ctx, {{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}}, {top, top, bottom, bottom});
    auto g = paint::plainGlyph(ctx, "+" + std::to_string(count), 26, 0.5, kWhite);
    if (!g) return;
    const float k = h / 45.6f;
    const float gw = float(g->width) * k, gh = float(g->height) * k;
    paint::glyphQuad(ctx, *g, x + (w - gw) / 2, y + (h - gh) / 2, k, a);
}

void drawOutsChopSlot(int count, const Context& ctx, float cx, float cy, float w, float k, float a) {
    const float x0 = cx - k * w / 2, y0 = cy - 16 * k;
    if (ctx.sports) {
        drawSportsChop(count, ctx, x0, y0, w, k, a);
        return;
    }
    drawOutsHeadPlate(ctx, w, kChopHeight, 10, 0, k, a, x0, y0, 0);
    float cursor = 11;
    if (auto g = chopWordGlyph(ctx)) {
        paint::glyphQuad(ctx, *g, x0 + cursor * k, y0 + (16 - float(g->height) / 2) * k, k, a);
        cursor += float(g->width) + 6;
    }
    if (auto g = chopCountGlyph(count, ctx))
        paint::glyphQuad(ctx, *g, x0 + cursor * k, y0 + (16.5f - float(g->height) / 2) * k, k, a);
}

}  // namespace OutsStrip
