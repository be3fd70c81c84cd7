#pragma once
// Internal to the seat HUD: the values every element of one seat's frame
// shares, and the element drawers in the order the HUD calls them.
#include <array>

#include "overlay/board/seat_hud.h"
#include "overlay/board/seat_primitives.h"
#include "overlay/graphics/seat_hud_geometry.h"

namespace overlay::board::seat_parts {

struct SeatScene {
    const SeatInfo& seat;
    const SeatHUDRequest& request;
    BoardFrame& frame;
    BoardAnimation& animation;
    const SeatHUDGeometry& geometry;
    GameMode mode;
    SeatPlacement base;      // shake, lateral and slide applied
    float seatAlpha = 1;     // A
    // The hide and exit fades alone: what the shadows and the stack box fade
    // with, so that a hidden or departed seat leaves nothing behind.
    float motionAlpha = 1;
    std::array<ElementEntrance, 9> entrance{};
    bool sportsLook = false;  // the equity moments' sports look
    bool sportsMode = false;  // sports look without an override

    const std::optional<SeatHUDOverride>& override() const { return request.override; }
    OverlayEncoder& encoder() const { return *frame.encoder; }
    SurfaceSize size() const { return frame.surfaceSize; }
    float s() const { return base.s; }
    // The plate group's mapping (with the plate's entrance offset).
    SeatPlacement plate() const {
        SeatPlacement p = base;
        p.localDX += entrance[1].dx;
        return p;
    }
    float plateAlpha() const { return seatAlpha * entrance[1].alpha; }
};

// A convex local polygon filled with a vertical gradient: stops are
// (fraction of the polygon's height from its top, colour).
void fillVerticalGradient(const SeatScene& scene, const PSO& pipeline, const std::vector<LocalPoint>& polygon,
                          const SeatPlacement& placement, const std::vector<std::pair<float, OverlayColor>>& stops);
// The part of a polygon between two local rows, graded from c0 at y0 to c1 at y1.
void fillRowBand(const SeatScene& scene, const std::vector<LocalPoint>& polygon, const SeatPlacement& placement,
                 float y0, float y1, const OverlayColor& c0, const OverlayColor& c1);
void fillPolygon(const SeatScene& scene, const PSO& pipeline, const std::vector<LocalPoint>& polygon,
                 const SeatPlacement& placement, const OverlayColor& color);
std::vector<LocalPoint> polygonOf(const LocalQuad& quad);
std::array<Point2, 4> mapped(const LocalQuad& quad, const SeatPlacement& placement);
// A text glyph centred on a surface point at glyph size × scale.
void drawCentredGlyph(const SeatScene& scene, const TextRenderer::CachedGlyph& glyph, Point2 centre, float scale,
                      const OverlayColor& tint);

void drawOutsHitGlow(const SeatScene& scene);
void drawHoleCards(const SeatScene& scene);
void drawPlate(const SeatScene& scene);
void drawAvatar(const SeatScene& scene);
void drawStackBox(const SeatScene& scene);
void drawName(const SeatScene& scene);

}  // namespace overlay::board::seat_parts
