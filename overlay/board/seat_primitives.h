#pragma once
// The small drawing primitives of the seat HUD (also used by the pot bar):
// analytic shadows and glows, discs, the card placeholder, the light sheen
// swept across a slanted plate, chamfered polygons and plain shaded quads.
// Each binds its pipeline, passes its vertices inline (vertex buffer 0, the
// surface size at vertex buffer 1) and issues exactly one draw. Positions are
// surface pixels unless a primitive takes local points; colours premultiplied.
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "overlay/engine/overlay_encoder.h"
#include "overlay/engine/skin_palette.h"
#include "overlay/graphics/draw.h"
#include "overlay/graphics/seat_hud_geometry.h"

namespace overlay::board {

using PSO = std::shared_ptr<platform::gpu::RenderPipelineState>;
using SurfaceSize = std::array<float, 2>;

// One triangle-list draw of inline vertices.
void emitTriangles(OverlayEncoder& encoder, const PSO& pipeline, const std::vector<QuadVertex>& vertices,
                   SurfaceSize surfaceSize, const std::shared_ptr<platform::gpu::Texture>& texture = nullptr);
// The six vertices of a rectangle, uv 0…1, one colour.
std::vector<QuadVertex> makeQuadVertices(float x0, float y0, float x1, float y1, const OverlayColor& color);
// A convex polygon as a triangle fan, one colour per point.
std::vector<QuadVertex> fanVertices(const std::vector<Point2>& points, const std::vector<OverlayColor>& colors);

void drawShadowRoundedRect(OverlayEncoder& encoder, const PSO& pipeline, SurfaceSize surfaceSize, float x, float y,
                           float width, float height, float cornerRadius, float sigma, const OverlayColor& color);
void drawQuadDropShadow(OverlayEncoder& encoder, const PSO& pipeline, const std::array<Point2, 4>& corners,
                        SurfaceSize surfaceSize, float dx, float dy, float sigma, float opacity);
void drawRoundedRectDropShadow(OverlayEncoder& encoder, const PSO& pipeline, float x, float y, float width,
                               float height, float cornerRadius, float alpha, SurfaceSize surfaceSize, float dx,
                               float dy, float sigma, float opacity);
// The texture cropped to its centred square inside a 24-segment disc; nothing for radius ≤ 0.
void drawTexturedDisc(OverlayEncoder& encoder, const PSO& pipeline, const std::shared_ptr<platform::gpu::Texture>& texture,
                      SurfaceSize surfaceSize, Point2 center, float radius, const OverlayColor& color);
// A disc with a vertical four-stop gradient (stops at 0, 0.4, 0.6 and 1, top to bottom).
void drawGradientDisc(OverlayEncoder& encoder, const PSO& pipeline, const OverlayColor& stop0,
                      const OverlayColor& stop40, const OverlayColor& stop60, const OverlayColor& stop100,
                      SurfaceSize surfaceSize, Point2 center, float radius, float alpha);
// A hole card without the card atlas: the skin's card-back colour with a muted inset.
void drawCardPlaceholder(OverlayEncoder& encoder, const PSO& pipeline, SurfaceSize surfaceSize, float x, float y,
                         float width, float height);

// Where a seat's local frame lands on the surface.
struct SeatPlacement {
    float originX = 0, originY = 0, s = 1;
    float localDX = 0, localDY = 0;  // shake, lateral and slide offsets in local pixels
    Point2 map(const LocalPoint& p) const {
        return {originX + s * (p[0] + localDX), originY + s * (p[1] + localDY)};
    }
};

// A sheen band's intensity across its width: (fraction of the width, intensity).
using SheenProfile = std::vector<std::pair<float, float>>;
SheenProfile plateSheenProfile(float peak);
// The soft sweep of the action-on light (the plain white sheen).
const SheenProfile& defaultSheenProfile();

// A leaning vertical light band (left edge at local x sweepX + offset)
// between the local rows yTop and yBottom, clipped to the local quad, each
// profile segment one clipped quad tinted by tint × profile × intensity.
// Nothing at intensity 0.001 or below.
void drawSheenBand(OverlayEncoder& encoder, const PSO& pipeline, const LocalQuad& clipQuad, float bandWidth,
                   const SheenProfile& profile, float sweepX, float offset, float yTop, float yBottom,
                   const OverlayColor& tint, float intensity, SurfaceSize surfaceSize, const SeatPlacement& placement);
// The plate sheen with the seven-point profile of a given peak.
void drawPlateSheen(OverlayEncoder& encoder, const PSO& pipeline, const LocalQuad& plateCorners, float bandWidth,
                    float peak, float offset, float yTop, float yBottom, const OverlayColor& tint,
                    SurfaceSize surfaceSize, const SeatPlacement& placement, float sweepX, float intensity);

// A convex local polygon filled with a vertical gradient: stops are
// (fraction of the polygon's height from its top, colour), linear between.
void fillVerticalGradient(OverlayEncoder& encoder, const PSO& pipeline, SurfaceSize surfaceSize,
                          const std::vector<LocalPoint>& polygon, const SeatPlacement& placement,
                          const std::vector<std::pair<float, OverlayColor>>& stops);
// The part of a polygon between the local rows y0 and y1, graded from c0 to c1.
void fillRowBand(OverlayEncoder& encoder, const PSO& pipeline, SurfaceSize surfaceSize,
                 const std::vector<LocalPoint>& polygon, const SeatPlacement& placement, float y0, float y1,
                 const OverlayColor& c0, const OverlayColor& c1);
void fillPolygon(OverlayEncoder& encoder, const PSO& pipeline, SurfaceSize surfaceSize,
                 const std::vector<LocalPoint>& polygon, const SeatPlacement& placement, const OverlayColor& color);

// A convex polygon with every corner cut by c (each cut at most 0.3 of its edge).
std::vector<LocalPoint> chamfered(const std::vector<LocalPoint>& polygon, float c);
// A convex polygon clipped to the inside of another convex polygon.
std::vector<LocalPoint> clipConvex(const std::vector<LocalPoint>& subject, const std::vector<LocalPoint>& clip);

}  // namespace overlay::board
