#include "overlay/graphics/result_bar.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "overlay/engine/avatar_cache.h"
#include "overlay/engine/card_atlas.h"
#include "overlay/engine/format_amount.h"
#include "overlay/moments/overlay_language.h"
#include "platform/gpu/resources.h"

namespace {

constexpr float kPi = 3.14159265f;

OverlayColor times(const OverlayColor& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }

std::string trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

// A fan of 24 triangles; uv from the unit-circle point through the mapping.
void fan(const ResultFrameCanvas& canvas, const ResultFrameCanvas::PSO& pipeline, FramePoint c, float r,
         const OverlayColor& color, const std::shared_ptr<platform::gpu::Texture>& texture = nullptr,
         std::array<float, 4> uvBox = {0, 0, 1, 1}) {
    auto uvAt = [&](float cx, float cy) {  // cx, cy in -1…1
        return FramePoint{uvBox[0] + (cx * 0.5f + 0.5f) * (uvBox[2] - uvBox[0]),
                          uvBox[1] + (cy * 0.5f + 0.5f) * (uvBox[3] - uvBox[1])};
    };
    std::vector<std::array<float, 8>> v;
    v.reserve(72);
    auto push = [&](float cx, float cy) {
        const FramePoint uv = uvAt(cx, cy);
        v.push_back({c[0] + r * cx, c[1] + r * cy, uv[0], uv[1], color.r, color.g, color.b, color.a});
    };
    for (int i = 0; i < 24; ++i) {
        const float a0 = float(i) / 24 * 2 * kPi, a1 = float(i + 1) / 24 * 2 * kPi;
        push(0, 0);
        push(std::cos(a0), std::sin(a0));
        push(std::cos(a1), std::sin(a1));
    }
    canvas.drawTriangles(pipeline, v, texture);
}

// The first character of a trimmed name, ASCII upper-cased.
std::string initialOf(const std::string& name) {
    const std::string t = trimmed(name);
    if (t.empty()) return {};
    const auto lead = static_cast<unsigned char>(t[0]);
    const size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return upperCased(t.substr(0, std::min(len, t.size())));
}

}  // namespace

std::pair<OverlayColor, OverlayColor> resultBarColors(HandResult::Outcome outcome, const FinalResultsPalette& p) {
    const bool divided = outcome == HandResult::Outcome::chop || outcome == HandResult::Outcome::split;
    return divided ? std::pair{p.accent, p.accentFade} : std::pair{p.gold, p.goldDeep};
}

OverlayColor resultAvatarRing(HandResult::Outcome outcome, size_t index, const FinalResultsPalette& p) {
    if (index > 0) return p.accent;
    return outcome == HandResult::Outcome::chop ? p.accent : p.gold;
}

void drawResultAvatar(const std::string& name, FramePoint center, float r, float k, OverlayColor ringColor,
                      const ResultFrameCanvas& canvas, TextRenderer& text, OverlayAvatarCache* avatars) {
    const float o = canvas.opacity;
    const auto& sheet = SkinTheme::current().sheet;
    if (r + k > 0) fan(canvas, canvas.solid, center, r + k, times(ringColor, o));
    if (r > 0) fan(canvas, canvas.solid, center, r, times(sheet.statsAvatarDisc, o));
    if (avatars) {
        if (auto picture = avatars->avatarTexture(trimmed(name))) {
            const float w = float(picture->width()), h = float(picture->height());
            std::array<float, 4> box{0, 0, 1, 1};
            if (w > h && w > 0) box = {0.5f - h / w / 2, 0, 0.5f + h / w / 2, 1};
            if (h > w && h > 0) box = {0, 0.5f - w / h / 2, 1, 0.5f + w / h / 2};
            fan(canvas, canvas.textured, center, r, {o, o, o, o}, picture, box);
            return;
        }
    }
    const std::string letter = initialOf(name);
    if (letter.empty() || r <= 0) return;
    TextRenderer::Key key;
    key.text = letter;
    key.fontSize = 0.95 * r;
    key.color = packColorARGB32(sheet.statsAvatarLetter);
    key.bold = true;
    if (auto glyph = resultGlyph(text, key))
        canvas.drawSprite(*glyph, center[0] - float(glyph->width) / 2, center[1] - float(glyph->height) / 2);
}

std::vector<std::vector<SegmentItem>> resultSegmentItems(const std::vector<HandResultWording::Segment>& segments,
                                                         const FinalResultsPalette& palette) {
    std::vector<std::vector<SegmentItem>> runs;
    for (const auto& segment : segments) {
        std::vector<SegmentItem> run;
        std::string labels;
        for (const auto& label : segment.labels) labels += (labels.empty() ? "" : " ") + localizeOverlayText(label);
        if (!labels.empty()) run.push_back({{labels, palette.labelText, 16, 2.5f}, 0});
        const std::string names = segment.names.empty() ? "\u2014" : joinResultNames(segment.names);
        run.push_back({{names, 0xFFFFFFFF, 20, 1}, run.empty() ? 0.0f : 12.0f});
        if (!segment.hand.empty()) {
            const std::string hand = segment.handIsLow ? segment.hand : upperCased(localizeOverlayText(segment.hand));
            run.push_back({{"\u00B7 " + hand, palette.goldText, 20, 1}, 8});
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

void drawResultSegments(const std::vector<HandResultWording::Segment>& segments, const FinalResultsPalette& palette,
                        TextRenderer& text, const ResultFrameCanvas& canvas, float startX, float rightLimit,
                        float lineCenterY, float s) {
    const auto runs = resultSegmentItems(segments, palette);
    if (runs.empty()) return;
    float total = 40 * s * float(runs.size() - 1);
    for (const auto& run : runs)
        for (const auto& item : run)
            total += measureTextRun({item.text}, text, s, 1, 0).total + item.gap * s;
    const float space = rightLimit - startX;
    const float f = total > space ? std::max(space / total, 0.6f) : 1.0f;

    float pen = startX;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i > 0) {
            const float distance = 40 * f * s;
            canvas.fillHorizontalGradient({pen + (distance - 1.5f * s) / 2, lineCenterY - 12 * s, 1.5f * s, 24 * s},
                                          times(palette.accent, 0.6f), {}, true);
            pen += distance;
        }
        for (const auto& item : runs[i]) {
            pen += item.gap * f * s;
            const float room = rightLimit - pen;
            if (room <= 0) continue;
            auto fitted = fitTextSprite(item.text.text, item.text.color, item.text.size * f,
                                        item.text.letterSpacing * f, room, s, text);
            if (!fitted) continue;
            drawFittedText(canvas, text, *fitted, pen, lineCenterY);
            pen += visibleWidth(text, *fitted);
        }
    }
}

void drawResultBar(const HandResultWording& wording, const HandResult& result, const FinalResultsPalette& palette,
                   TextRenderer& text, const ResultFrameCanvas& canvas, const CardAtlas* atlas,
                   OverlayAvatarCache* avatars, FrameRect bar, float s) {
    const HandResult::Outcome outcome = result.outcome;
    const auto [main, fade] = resultBarColors(outcome, palette);
    const float L = bar.x + 30 * s, R = bar.x + bar.width - 30 * s;
    const float y1 = bar.y + 30 * s, y2 = bar.y + 80 * s, y3 = bar.y + 125 * s;

    canvas.fillVerticalGradient(bar, palette.rowTop, palette.rowBottom);
    canvas.fillHorizontalGradient({bar.x, bar.y, bar.width, 1.5f * s}, palette.rowEdge, times(palette.rowEdge, 0.3f));
    canvas.fillVerticalGradient({bar.x, bar.y, 7 * s, bar.height}, main, fade);

    // Badge chip; the kicker ends at its left edge.
    float K = R;
    if (!wording.badge.empty())
        if (auto badge = fitTextSprite(localizeOverlayText(wording.badge), 0xFF101010, 18, 2.5f, 260 * s, s, text)) {
            const float b = visibleWidth(text, *badge);
            const FrameRect chip{R - b - 28 * s, bar.y + 15 * s, b + 28 * s, 30 * s};
            canvas.fillHorizontalGradient(chip, main, times(main, 0.85f));
            drawFittedText(canvas, text, *badge, chip.x + 14 * s, y1);
            K = chip.x;
        }
    if (auto kicker = fitTextSprite(joinWordingPieces(wording.kicker), palette.labelText, 17, 3, K - 24 * s - L, s,
                                    text))
        drawFittedText(canvas, text, *kicker, L, y1);

    // Avatars of the first three names.
    const size_t shown = std::min<size_t>(wording.names.size(), 3);
    float lastCenter = L;
    for (size_t i = 0; i < shown; ++i) {
        lastCenter = L + 26 * s + float(i) * 37.7f * s;
        drawResultAvatar(wording.names[i], {lastCenter, y2}, 26 * s, 3 * s, resultAvatarRing(outcome, i, palette),
                         canvas, text, avatars);
    }
    const float T = lastCenter + 26 * s + 18 * s;

    // Pot, right-aligned, with its label before it.
    float R2 = R;
    if (wording.pot > 0) {
        float amountLeft = R;
        if (auto amount = fitTextSprite(formatAmountCompact(wording.pot), palette.goldText, 46, 0, 260 * s, s, text)) {
            amountLeft = R - visibleWidth(text, *amount);
            drawFittedText(canvas, text, *amount, amountLeft, y2);
        }
        if (auto label = fitTextSprite(localizeOverlayText("POT"), palette.labelText, 16, 2.5f, 120 * s, s, text)) {
            const float left = amountLeft - 12 * s - visibleWidth(text, *label);
            drawFittedText(canvas, text, *label, left, y2 + 4 * s);
            R2 = left;
        }
    }
    // The rooms of the texts that start at T are measured from T, so that
    // they end 28 s before the pot label and at the right limit.
    if (auto names = fitTextSprite(joinResultNames(wording.names), 0xFFFFFFFF, 44, 1.5f, R2 - 28 * s - T, s, text))
        drawFittedText(canvas, text, *names, T, y2);

    // Third line: the note, the parts of the pot, or the hand and hole cards.
    if (!wording.note.empty()) {
        if (auto note = fitTextSprite(localizeOverlayText(wording.note), palette.labelText, 19, 3, R - T, s, text))
            drawFittedText(canvas, text, *note, T, y3);
        return;
    }
    if (!wording.segments.empty()) {
        drawResultSegments(wording.segments, palette, text, canvas, T, R, y3, s);
        return;
    }
    if (wording.hand.empty()) return;
    float handEnd = T;
    if (auto hand = fitTextSprite(upperCased(localizeOverlayText(wording.hand)), palette.goldText, 23, 2, R - T, s,
                                  text)) {
        drawFittedText(canvas, text, *hand, T, y3);
        handEnd = T + visibleWidth(text, *hand);
    }
    if (wording.hole.empty() || !atlas || !atlas->texture) return;
    const float h = 34 * s, w = 1.1842105f * h, gap = 0.1f * h;
    const float start = handEnd + 16 * s;
    const float reserved = float(wording.hole.size()) * w + float(wording.hole.size() - 1) * gap;
    if (start + reserved > R) return;
    std::vector<CardAtlas::Card> cards;
    for (const auto& code : wording.hole)
        if (auto card = CardAtlas::parseCard(code)) cards.push_back(*card);
    if (cards.empty()) return;
    const float row = float(cards.size()) * w + float(cards.size() - 1) * gap;
    float cx = start + (reserved - row) / 2;
    const float top = y3 - h / 2, o = canvas.opacity;
    for (const auto& card : cards) {
        const auto uv = atlas->cellUV(card.suit, card.rank);
        canvas.drawQuad(canvas.textured, {{{cx, top}, {cx + w, top}, {cx + w, top + h}, {cx, top + h}}},
                        {OverlayColor{o, o, o, o}, {o, o, o, o}, {o, o, o, o}, {o, o, o, o}},
                        {{{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}}}, atlas->texture);
        cx += w + gap;
    }
}
