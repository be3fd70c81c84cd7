#include "overlay/graphics/result_frame_kit.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/model/render_state.h"
#include "overlay/engine/overlay_encoder.h"
#include "overlay/graphics/event_title.h"
#include "overlay/moments/overlay_language.h"

namespace {

using Vertex = std::array<float, 8>;

Vertex vertex(FramePoint p, FramePoint uv, const OverlayColor& c) {
    return {p[0], p[1], uv[0], uv[1], c.r, c.g, c.b, c.a};
}

OverlayColor times(const OverlayColor& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
OverlayColor plus(const OverlayColor& a, const OverlayColor& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

std::string trimmed(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

// Byte offsets where each UTF-8 character starts, and the end.
std::vector<size_t> characterStarts(std::string_view text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

std::string upperCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return text;
}

// MARK: canvas

void ResultFrameCanvas::drawTriangles(const PSO& pipeline, const std::vector<Vertex>& vertices,
                                      const std::shared_ptr<platform::gpu::Texture>& texture) const {
    if (!encoder || !pipeline || vertices.empty()) return;
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBytes(vertices.data(), vertices.size() * sizeof(Vertex), 0);
    encoder->setVertexBytes(size.data(), sizeof size, 1);
    if (texture) encoder->setFragmentTexture(texture, 0);
    encoder->drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, uint32_t(vertices.size()));
}

void ResultFrameCanvas::drawQuad(const PSO& pipeline, const std::array<FramePoint, 4>& p,
                                 const std::array<OverlayColor, 4>& c, const std::array<FramePoint, 4>& uv,
                                 const std::shared_ptr<platform::gpu::Texture>& texture,
                                 const std::vector<FragmentBlock>& fragment) const {
    if (!encoder || !pipeline) return;
    // Two triangles: (TL, TR, BL) and (TR, BR, BL).
    const std::vector<Vertex> v{vertex(p[0], uv[0], c[0]), vertex(p[1], uv[1], c[1]), vertex(p[3], uv[3], c[3]),
                                vertex(p[1], uv[1], c[1]), vertex(p[2], uv[2], c[2]), vertex(p[3], uv[3], c[3])};
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBytes(v.data(), v.size() * sizeof(Vertex), 0);
    encoder->setVertexBytes(size.data(), sizeof size, 1);
    for (const auto& block : fragment) encoder->setFragmentBytes(block.bytes.data(), block.bytes.size(), block.index);
    if (texture) encoder->setFragmentTexture(texture, 0);
    encoder->drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, 6);
}

void ResultFrameCanvas::fillHorizontalGradient(FrameRect r, OverlayColor left, OverlayColor right,
                                               bool oneColor) const {
    if (r.width <= 0 || r.height <= 0) return;
    const OverlayColor l = times(left, opacity), rr = times(oneColor ? left : right, opacity);
    drawQuad(solid, {{{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}}},
             {l, rr, rr, l});
}

void ResultFrameCanvas::fillVerticalGradient(FrameRect r, OverlayColor top, OverlayColor bottom) const {
    if (r.width <= 0 || r.height <= 0) return;
    const OverlayColor t = times(top, opacity), b = times(bottom, opacity);
    drawQuad(solid, {{{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}}},
             {t, t, b, b});
}

void ResultFrameCanvas::drawSprite(const TextRenderer::CachedGlyph& glyph, float x, float y) const {
    const float w = float(glyph.width), h = float(glyph.height);
    if (w <= 0 || h <= 0 || !glyph.texture) return;
    const OverlayColor c{opacity, opacity, opacity, opacity};
    drawQuad(textured, {{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}}, {c, c, c, c},
             {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, glyph.texture);
}

// MARK: texts

TextRenderer::Key resultTextKey(const std::string& text, std::uint32_t color, double size, double letterSpacing) {
    auto key = TextRenderer::Key::boldWords(text, size, color, letterSpacing);
    key.shadowOffsetX = 0;
    key.shadowOffsetY = 2;
    key.shadowBlur = 4;
    key.shadowColor = 0x99000000;
    return key;
}

// A ready glyph answers at once; a missing one is made now (a plain lookup
// first would only queue a second rasterisation of the same key).
std::optional<TextRenderer::CachedGlyph> resultGlyph(TextRenderer& renderer, const TextRenderer::Key& key) {
    return renderer.texture(key, true, false);
}

float shadowMargin(const TextRenderer& renderer, const FittedText& text) {
    return renderer.textShadowPaddingScale(text.key);
}

float visibleWidth(const TextRenderer& renderer, const FittedText& text) {
    return float(text.glyph.width) - 2 * shadowMargin(renderer, text);
}

std::optional<FittedText> fitTextSprite(const std::string& text, std::uint32_t color, float size,
                                        float letterSpacing, float maxWidth, float scale, TextRenderer& renderer) {
    if (!(maxWidth > 0)) return std::nullopt;
    auto make = [&](const std::string& words, float atSize, float spacing) -> std::optional<FittedText> {
        TextRenderer::Key key = resultTextKey(words, color, double(atSize * scale), double(spacing * scale));
        auto glyph = resultGlyph(renderer, key);
        if (!glyph) return std::nullopt;
        return FittedText{*glyph, std::move(key)};
    };
    auto full = make(text, size, letterSpacing);
    if (!full) return std::nullopt;
    const float fullWidth = visibleWidth(renderer, *full);
    if (maxWidth >= fullWidth) return full;

    const float target = fullWidth > 1 ? size * maxWidth / fullWidth : size * maxWidth;
    float shrunkSize = std::max(target, 0.7f * size);
    float shrunkSpacing = letterSpacing * (shrunkSize / size);
    auto shrunk = make(text, shrunkSize, shrunkSpacing);
    if (!shrunk) return std::nullopt;
    float shrunkWidth = visibleWidth(renderer, *shrunk);
    if (maxWidth >= shrunkWidth) return shrunk;
    // Hinted advances and whole raster pixels make widths grow a little faster
    // than the size, so a text shrunk to exactly the room can come out a hair
    // too wide; one correction from the measured width keeps it whole.
    if (shrunkSize > 0.7f * size && shrunkWidth > 1) {
        const float corrected = std::max(shrunkSize * maxWidth / shrunkWidth * 0.995f, 0.7f * size);
        const float correctedSpacing = letterSpacing * (corrected / size);
        if (auto again = make(text, corrected, correctedSpacing)) {
            shrunkSize = corrected, shrunkSpacing = correctedSpacing;
            shrunk = std::move(again);
            shrunkWidth = visibleWidth(renderer, *shrunk);
            if (maxWidth >= shrunkWidth) return shrunk;
        }
    }

    // Cut: prefixes from the estimated length downward, each with an ellipsis.
    const auto starts = characterStarts(text);
    const size_t count = starts.size() - 1;
    size_t n = size_t(std::max(1.0f, std::floor(float(count) * maxWidth / std::max(shrunkWidth, 1.0f))));
    n = std::min(n, count);
    for (; n >= 1; --n) {
        const std::string candidate = trimmed(std::string_view(text).substr(0, starts[n])) + "\u2026";
        auto cut = make(candidate, shrunkSize, shrunkSpacing);
        if (cut && maxWidth >= visibleWidth(renderer, *cut)) return cut;
    }
    return shrunk;
}

void drawFittedText(const ResultFrameCanvas& canvas, const TextRenderer& renderer, const FittedText& text, float x,
                    float lineCenterY) {
    canvas.drawSprite(text.glyph, x - shadowMargin(renderer, text), lineCenterY - float(text.glyph.height) / 2);
}

std::string joinWordingPieces(const std::vector<HandResultWording::Piece>& pieces) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto& piece = pieces[i];
        if (i > 0) out += "  \u00B7  ";
        switch (piece.kind) {
            case HandResultWording::Piece::Kind::label: out += localizeOverlayText(piece.value); break;
            case HandResultWording::Piece::Kind::text: out += piece.value; break;
            case HandResultWording::Piece::Kind::format:
                out += replaceAll(localizeOverlayText(piece.value), "%@", piece.argument);
                break;
        }
    }
    return out;
}

std::string joinLocalized(const std::vector<std::string>& texts) {
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += " \u00B7 ";
        out += localizeOverlayText(texts[i]);
    }
    return out;
}

std::string playerHandLabel(const HandResult::Player& player) {
    std::vector<std::string> hands;
    for (const auto& hand : player.hands) hands.push_back(upperCased(localizeOverlayText(hand)));
    if (hands.size() == 2 && hands[0] == hands[1]) hands.pop_back();
    std::string label;
    for (size_t i = 0; i < hands.size(); ++i) label += (i > 0 ? " / " : "") + hands[i];
    for (const auto& low : player.lows) {
        if (low.empty()) continue;
        label += (label.empty() ? "" : " \u00B7 ") + low;
        break;
    }
    return label;
}

TextRunWidth measureTextRun(const std::vector<TextRunItem>& items, TextRenderer& renderer, float scaleA,
                            float scaleB, float gap) {
    TextRunWidth out;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        TextRenderer::Key key = resultTextKey(item.text, item.color, double(item.size * scaleA * scaleB),
                                              double(item.letterSpacing * scaleA * scaleB));
        float width = 0;
        if (auto glyph = resultGlyph(renderer, key)) width = visibleWidth(renderer, FittedText{*glyph, key});
        if (i > 0) out.total += gap;
        out.total += width;
        out.last = width;
    }
    return out;
}

std::vector<KeptEntry> filterKeptEntries(const std::vector<KeptEntry>& entries, const std::vector<std::string>& names) {
    std::vector<KeptEntry> kept;
    for (const auto& e : entries)
        if (e.flag || std::find(names.begin(), names.end(), e.name) == names.end()) kept.push_back(e);
    return kept;
}

// MARK: geometry

float flickerLevel(double start, double now) {
    static constexpr float kLevels[] = {0.85f, 0.12f, 0.65f, 0.2f, 1.0f, 0.55f, 1.0f};
    const double t = now - start;
    if (t < 0) return 0;
    if (t >= 0.315) return 1;
    const auto step = std::min<size_t>(size_t(t / 0.045), std::size(kLevels) - 1);
    return kLevels[step];
}

std::vector<FramePoint> mirrorPointsX(const std::vector<FramePoint>& points, float width) {
    std::vector<FramePoint> out = points;
    for (auto& p : out) p[0] = width - p[0];
    return out;
}

std::array<FramePoint, 2> scaleSpanX(FramePoint a, FramePoint b, float offsetA, float offsetB, float factor) {
    return {FramePoint{a[0] * factor + offsetA, a[1]}, FramePoint{b[0] * factor + offsetB, b[1]}};
}

void drawTracePolyline(const std::vector<FramePoint>& points, float progress, OverlayColor base,
                       OverlayColor second, bool coreIsBase, float lineWidth, float widthScale, float opacity,
                       const ResultFrameCanvas& canvas) {
    if (points.size() < 2 || !(progress > 0)) return;
    std::vector<float> lengths;
    float total = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const float l = std::hypot(points[i + 1][0] - points[i][0], points[i + 1][1] - points[i][1]);
        lengths.push_back(l);
        total += l;
    }
    const float drawn = total * std::min(progress, 1.0f);
    const OverlayColor core = coreIsBase ? base : plus(times(base, 0.45f), times(second, 0.55f));
    const struct {
        float width;
        OverlayColor color;
    } layers[] = {{5, times(base, 0.1f)}, {2.4f, times(base, 0.28f)}, {1, core}};
    for (const auto& layer : layers) {
        const OverlayColor c = times(layer.color, opacity);
        const float half = layer.width * lineWidth * widthScale * 0.5f;
        float remaining = drawn;
        for (size_t i = 0; i < lengths.size() && remaining > 0; ++i) {
            const float l = lengths[i];
            if (l <= 0) continue;
            const float part = std::min(l, remaining);
            remaining -= part;
            const float dx = (points[i + 1][0] - points[i][0]) / l, dy = (points[i + 1][1] - points[i][1]) / l;
            const float nx = -dy * half, ny = dx * half;
            // Overlap the joint with the next segment when the trace goes on.
            const float begin = -half, end = part + (remaining > 0 ? half : 0);
            const FramePoint a{points[i][0] + dx * begin, points[i][1] + dy * begin};
            const FramePoint b{points[i][0] + dx * end, points[i][1] + dy * end};
            canvas.drawQuad(canvas.solid,
                            {{{a[0] + nx, a[1] + ny}, {b[0] + nx, b[1] + ny}, {b[0] - nx, b[1] - ny},
                              {a[0] - nx, a[1] - ny}}},
                            {c, c, c, c});
        }
    }
}

// MARK: values for the renderer

std::array<float, 4> resultFrameInsets(bool sports, float width, float height) {
    const bool portrait = height > width;
    const float scale = portrait ? width / 1080 : width / 1920;
    std::array<float, 4> v = sports ? (portrait ? std::array<float, 4>{174, 290, 0, 174}
                                                : std::array<float, 4>{174, 70, 0, 174})
                                    : (portrait ? std::array<float, 4>{406, 316, 176, 0}
                                                : std::array<float, 4>{222, 188, 0, 150});
    for (auto& x : v) x *= scale;
    return v;
}

std::optional<ResultTournamentTitle> resultTournamentTitle(const RenderState& state) {
    if (!EventTitle::titleShown(state)) return std::nullopt;
    return ResultTournamentTitle{upperCased(trimmed(state.tournamentName)), EventTitle::tagText(state)};
}

std::optional<double> chipsInPlay(const RenderState& state) {
    if (state.tournamentEnabled) return std::nullopt;
    double sum = 0;
    for (const auto& seat : state.seats)
        if (!trimmed(seat.name).empty() && seat.stack > 0) sum += seat.stack;
    if (sum > 0.004) return sum;
    return std::nullopt;
}
