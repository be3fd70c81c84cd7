#pragma once
// The part of the present surface that a frame's recorded draws can touch,
// as rectangles of whole 32-pixel tiles, so a full redraw downsamples only
// where something was drawn (the rest of a cleared target is transparent
// black, which downsamples to itself). Pure function; frame thread.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "overlay/engine/overlay_encoder.h"

namespace overlay::renderer {

// x, y, width, height in present pixels.
using PresentRect = std::array<std::int64_t, 4>;

// None when some draw's extent is unknown or the tiles cover nearly the
// whole surface (then the whole surface is downsampled). The render target
// is `renderWidth` x `renderHeight`; the present surface a whole-number
// fraction of it or the same size.
std::optional<std::vector<PresentRect>> presentCoverage(const std::vector<OverlayDraw>& draws, double renderWidth,
                                                        double renderHeight, std::int64_t presentWidth,
                                                        std::int64_t presentHeight);

}  // namespace overlay::renderer
