#pragma once
// The few draws the outs strip routines make directly on the pass's encoder:
// coloured and textured quads, the rounded-rectangle shadow, and plain text
// glyphs (bold, no shadow, the house face) looked up without waiting.
// Everything here is in surface pixels.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "overlay/graphics/outs_strip.h"

namespace OutsStrip::paint {

// Corners TL, TR, BR, BL.
using Corners = std::array<Point2, 4>;

void solidQuad(const Context& ctx, const Corners& corners, const std::array<OverlayColor, 4>& colors);
void texturedQuad(const Context& ctx, const std::shared_ptr<platform::gpu::Texture>& texture, const Corners& corners,
                  const std::array<float, 4>& uv, const OverlayColor& color);

// A soft black shadow of a rounded rectangle (x, y, width, height), drawn on
// a quad grown by `grow` on every side; nothing when alpha is not positive.
void roundedShadow(const Context& ctx, float x, float y, float width, float height, float grow, float radius,
                   float blur, float alpha);

// The glyph of a plain text key (bold, no shadow, house face), or none while
// it is not cached (a miss starts its rasterisation).
std::optional<TextRenderer::CachedGlyph> plainGlyph(const Context& ctx, const std::string& text, double size,
                                                    double letterSpacing, std::uint32_t color);
// A glyph as a quad of its size times `scale` with its top-left at (x, y).
void glyphQuad(const Context& ctx, const TextRenderer::CachedGlyph& glyph, float x, float y, float scale,
               float opacity);

OverlayColor times(const OverlayColor& c, float k);

}  // namespace OutsStrip::paint
