#pragma once
// The slots of an outs strip: one mini card face per out, a "+n" slot when
// more outs exist than two rows hold, and a CHOP slot counting the cards that
// would split the pot. Layout wraps the slots into rows after the head; the
// draw routines paint one slot at the geometry and opacity they are given
// (the strip animation decides both).
//
// Row constants (design units): rows 48 high with the 45.6-high slots 1.2
// below their top, rows 51.6 apart, slots 5 apart, the first 10 after the head.
#include <string>
#include <vector>

#include "overlay/graphics/outs_strip.h"

namespace OutsStrip {

// A card or "+n" slot: 54 × 45.6 design units.
const Point2& outsCardSlotSize();

struct SlotLayout {
    std::vector<Slot> slots;
    float right = 0;   // the strip's right edge, design units
    float height = 0;  // the strip's height, design units
};

// Cards (at most 2 × maxColumns − 1 of them plus a "+n" slot when more are
// given), then a CHOP slot when chopCount > 0, wrapped at maxColumns card widths.
SlotLayout layoutOutsSlots(const std::vector<std::string>& cards, int chopCount, int maxColumns, const Context& ctx,
                           float headWidth);

// The CHOP slot's width; glyphs not cached yet count as absent.
float chopSlotWidth(int count, const Context& ctx);

// A card face over the pixel rectangle; a code that does not parse draws nothing.
void drawOutsCardSlot(const std::string& code, const Context& ctx, float x, float y, float width, float height,
                      float opacity);
// The CHOP plate (width design units, 32 high) centred on (cx, cy) pixels, `scale` pixels per design unit.
void drawOutsChopSlot(int count, const Context& ctx, float cx, float cy, float width, float scale, float opacity);
// The "+n" slot over the pixel rectangle.
void drawOutsMoreSlot(int count, const Context& ctx, float x, float y, float width, float height, float opacity);

}  // namespace OutsStrip
