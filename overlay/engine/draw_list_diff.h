#pragma once
// Comparing one frame's recorded draws with the previous frame's: the
// changed region as at most eight rectangles on a 4-pixel grid (or none for a
// full redraw), a one-line explanation of a full redraw, and replaying a
// recorded list into a real encoder, whole or clipped to one rectangle.
// Pure functions of their inputs (replay only issues commands); frame thread.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "overlay/engine/overlay_encoder.h"

namespace DrawListDiff {

bool isSameDraw(const OverlayDraw& a, const OverlayDraw& b);
// None: redraw the whole target. Empty: nothing changed.
std::optional<std::vector<OverlayRect>> changedRegion(const std::vector<OverlayDraw>& previous,
                                                      const std::vector<OverlayDraw>& current, double width,
                                                      double height);
std::optional<std::vector<OverlayRect>> coalesceRects(std::vector<OverlayRect> rects, double width, double height);
// Positions of one longest strictly increasing subsequence.
std::set<size_t> longestOrderedRun(const std::vector<size_t>& values);
std::string describeChanges(const std::vector<OverlayDraw>& previous, const std::vector<OverlayDraw>& current,
                            double width, double height);
std::string label(const OverlayDraw& draw);
void replay(const std::vector<OverlayDraw>& draws, OverlayEncoder& encoder, const std::optional<OverlayRect>& clip,
            double width, double height);

}  // namespace DrawListDiff
