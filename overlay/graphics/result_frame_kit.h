#pragma once
// The small drawing kit of the frames shown between hands (hand-result card,
// result bar, waiting frame): a compact canvas with three quad primitives, a
// text fitter that shrinks then cuts with an ellipsis, the wording and
// measuring routines, the neon flicker, polyline traces, and the values the
// renderer takes from the frames (their room, the tournament title, the
// chips in play). Lengths are surface points; nothing is kept between calls.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlay/engine/skin_palette.h"
#include "overlay/engine/text_renderer.h"
#include "overlay/moments/hand_result_wording.h"
#include "overlay/moments/moment_payloads.h"

class OverlayEncoder;
struct RenderState;
namespace platform::gpu {
class RenderPipelineState;
class Texture;
}  // namespace platform::gpu

struct FrameRect {
    float x = 0, y = 0, width = 0, height = 0;
};
using FramePoint = std::array<float, 2>;

// A text made for a frame: its glyph and the key that produced it.
struct FittedText {
    TextRenderer::CachedGlyph glyph;
    TextRenderer::Key key;
};

struct ResultFrameCanvas {
    using PSO = std::shared_ptr<platform::gpu::RenderPipelineState>;

    OverlayEncoder* encoder = nullptr;
    std::array<float, 2> size{0, 0};
    PSO solid, textured;
    float opacity = 1;

    // Colours are premultiplied and multiplied by the canvas opacity; a
    // rectangle without width or height draws nothing.
    void fillHorizontalGradient(FrameRect rect, OverlayColor left, OverlayColor right, bool oneColor = false) const;
    void fillVerticalGradient(FrameRect rect, OverlayColor top, OverlayColor bottom) const;
    // The glyph at its own size with its texture's top-left at (x, y).
    void drawSprite(const TextRenderer::CachedGlyph& glyph, float x, float y) const;
    // The same canvas at another opacity.
    ResultFrameCanvas withOpacity(float value) const {
        ResultFrameCanvas c = *this;
        c.opacity = value;
        return c;
    }

    // One four-cornered quad (TL, TR, BR, BL) with a colour per corner, as
    // given (not multiplied by the opacity); optional texture and fragment blocks.
    struct FragmentBlock {
        std::vector<std::uint8_t> bytes;
        std::uint32_t index = 0;
    };
    void drawQuad(const PSO& pipeline, const std::array<FramePoint, 4>& corners,
                  const std::array<OverlayColor, 4>& colors,
                  const std::array<FramePoint, 4>& uv = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                  const std::shared_ptr<platform::gpu::Texture>& texture = nullptr,
                  const std::vector<FragmentBlock>& fragment = {}) const;
    // A triangle list of raw vertices (x, y, u, v, r, g, b, a each).
    void drawTriangles(const PSO& pipeline, const std::vector<std::array<float, 8>>& vertices,
                       const std::shared_ptr<platform::gpu::Texture>& texture = nullptr) const;
};

// The result text style: bold, shadow (0, 2) blurred 4 in 0x99000000, the house face.
TextRenderer::Key resultTextKey(const std::string& text, std::uint32_t color, double size, double letterSpacing);
// The cached glyph of a key, made at once when it is not ready.
std::optional<TextRenderer::CachedGlyph> resultGlyph(TextRenderer& renderer, const TextRenderer::Key& key);
// The width of the visible text: the glyph less its shadow margin on both sides.
float visibleWidth(const TextRenderer& renderer, const FittedText& text);
float shadowMargin(const TextRenderer& renderer, const FittedText& text);

// A text fitted into maxWidth: as it is, shrunk to no less than 70 %, then cut
// with "…" at the shrunk size; none when the width is not positive or no glyph
// can be made.
std::optional<FittedText> fitTextSprite(const std::string& text, std::uint32_t color, float size,
                                        float letterSpacing, float maxWidth, float scale, TextRenderer& renderer);
// Draws a fitted text with its visible left edge at x, centred on the line y.
void drawFittedText(const ResultFrameCanvas& canvas, const TextRenderer& renderer, const FittedText& text, float x,
                    float lineCenterY);

std::string joinWordingPieces(const std::vector<HandResultWording::Piece>& pieces);
std::string joinLocalized(const std::vector<std::string>& texts);
std::string playerHandLabel(const HandResult::Player& player);

struct TextRunItem {
    std::string text;
    std::uint32_t color = 0xFFFFFFFF;
    float size = 0;
    float letterSpacing = 0;
};
struct TextRunWidth {
    float total = 0;
    float last = 0;
};
TextRunWidth measureTextRun(const std::vector<TextRunItem>& items, TextRenderer& renderer, float scaleA,
                            float scaleB, float gap);

struct KeptEntry {
    std::string name;
    std::string text;
    bool flag = false;
};
std::vector<KeptEntry> filterKeptEntries(const std::vector<KeptEntry>& entries, const std::vector<std::string>& names);

// A neon sign flickering on: 0 before the start, seven steps of 0.045 s, then 1.
float flickerLevel(double start, double now);
std::vector<FramePoint> mirrorPointsX(const std::vector<FramePoint>& points, float width);
std::array<FramePoint, 2> scaleSpanX(FramePoint a, FramePoint b, float offsetA, float offsetB, float factor);

// A glowing trace along a polyline up to a fraction of its length: outer glow,
// middle glow and core, each colour multiplied by the given opacity.
void drawTracePolyline(const std::vector<FramePoint>& points, float progress, OverlayColor base,
                       OverlayColor second, bool coreIsBase, float lineWidth, float widthScale, float opacity,
                       const ResultFrameCanvas& canvas);

// The room the result frames take, four lengths in points in the order the
// stats-card layout reads them.
std::array<float, 4> resultFrameInsets(bool sports, float width, float height);

struct ResultTournamentTitle {
    std::string name;               // trimmed and upper-cased
    std::optional<std::string> tag;  // EventTitle::tagText
};
std::optional<ResultTournamentTitle> resultTournamentTitle(const RenderState& state);
std::optional<double> chipsInPlay(const RenderState& state);

// ASCII upper-casing of the frames' words.
std::string upperCased(std::string text);
