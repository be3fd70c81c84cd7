#pragma once
// The lit engine's emitters: each turns one lit element of the sports look
// into draws on a Draw context's encoder — the soft shadows under a panel, a
// lit surface, the glyph of a lit word, a glow line, a cut-out portrait and a
// figure on a plinth. A lit element whose pipeline the engine lacks is not
// drawn; the shadows, the type glyphs and the figure's texture use only the
// context's ordinary pipelines and are drawn in any case.
//
// Corners are surface pixels (TL, TR, BR, BL); widths and heights of lit
// surfaces are design points. Vertices and parameters are passed inline.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "overlay/engine/lit_math.h"
#include "overlay/engine/text_renderer.h"

struct Draw;
namespace platform::gpu {
class Texture;
}

namespace LitEngine {

using Corners = std::array<std::array<float, 2>, 4>;

// The lit surface program's block (544 bytes), packed in this order.
struct SurfaceBlock {
    static constexpr size_t inverseMap = 0, centre = 9, width = 11, height = 12, opacity = 13, orientation = 14,
                            material = 23, firstRecord = 64, secondRecord = 73, frameCentre = 85, lightReach = 87,
                            sceneLight = 88, tint = 129, tooth = 133;
    std::array<float, 136> values{};
};
static_assert(sizeof(SurfaceBlock) == 544);

// The cut-out program's block (176 bytes).
using CutoutBlock = std::array<float, 44>;

// A panel's cast and contact shadows: left a, right b, reference y h and
// height g in layout units.
void panelShadows(float left, float right, float referenceY, float height, float opacity, const Draw& d);

// The surface's block and grown quad (exposed for tests); none when it draws nothing.
struct SurfaceDraw {
    SurfaceBlock block;
    Corners grown{};
};
std::optional<SurfaceDraw> surfaceDraw(const Corners& corners, float width, float height, float opacity, float yaw,
                                       float pitch, float slant, const std::array<float, 4>& cut,
                                       const std::array<float, 4>& cutY, const LitMaterial& material,
                                       const SpotPreset& first, const Flare& second, const Draw& d);
void drawSurface(const Corners& corners, float width, float height, float opacity, float yaw, float pitch,
                 float slant, const std::array<float, 4>& cut, const std::array<float, 4>& cutY,
                 const LitMaterial& material, const SpotPreset& first, const Flare& second, const Draw& d);

// The white glyph of a lit word (the title face for lettered titles), made now.
std::optional<TextRenderer::CachedGlyph> typeGlyph(const std::string& text, float size, float letterSpacing,
                                                   const Draw& d);

struct GlowPoint {
    std::array<float, 2> position{};  // pixels
    Color4 color{};
};
// Whether the glow pipeline exists (drawn or not).
bool drawGlowLine(const std::vector<GlowPoint>& points, float widthFactor, float opacity, const Draw& d);
// The points a glow line keeps: one closer than 0.25 pixels to the last kept
// point gives that point its colour instead.
std::vector<GlowPoint> mergedGlowPoints(const std::vector<GlowPoint>& points);

struct CutoutShading {
    std::array<float, 4> outline{};  // outline values
    float outlineWidth = 0;
    float depth = 0;
    std::array<float, 3> values{};  // further shading values, followed by the clip
};
// Whether the cutout pipeline exists (drawn or not).
bool drawCutout(const std::shared_ptr<platform::gpu::Texture>& portrait, const Corners& corners, float opacity,
                float size, float clip, float weight, const CutoutShading& shading, const Draw& d);
CutoutBlock cutoutBlock(float opacity, float size, float clip, const CutoutShading& shading);

// A figure texture on its plinth: contact shadows, the texture, and the lit
// backing and front surfaces when the surface pipeline exists.
void drawFigure(const std::shared_ptr<platform::gpu::Texture>& texture, const std::array<float, 4>& uv,
                const Corners& corners, float width, float height, float yaw, float pitch, float shade, float opacity,
                const Draw& d);

}  // namespace LitEngine
