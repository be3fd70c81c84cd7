#pragma once
// The outs strips on the vertical canvas: one centred row per strip, stacked
// upward from just above the two-column seat grid, highest equity nearest the
// grid. As many rows as fit between the grid and the top limit (title, channel
// logo) are drawn, at the largest scale that still fits them all.
#include <vector>

#include "overlay/graphics/outs_strip_common.h"

namespace OutsStrip {

// The highest point (pixels) the rows may reach: 125 of 1920 design points,
// pushed down under the event title and under a channel logo that stands
// above `bottom`.
float outsStripTopLimit(const RenderState& state, float bottom, float width, float height);

// One row placed for this frame.
struct VerticalRow {
    long long seatId = 0;
    OutsTimeline::Strip strip;
    StripLayout layout;
    float x0 = 0, top = 0;  // pixels
    float scale = 1;        // pixels per design unit
};
struct VerticalPlacement {
    std::vector<VerticalRow> rows;  // bottom row first
    float fade = 1;
    float bottom = 0, topLimit = 0;  // pixels
};

// The rows to draw (pushes back strips of seats still animating).
VerticalPlacement placeOutsStripsVertical(const RenderState& state, const Context& ctx, OutsTimeline& timeline,
                                          const Animator& animator, double now);

void drawOutsStripsVertical(const RenderState& state, const Context& ctx, OutsTimeline& timeline,
                            const Animator& animator, double now);

}  // namespace OutsStrip
