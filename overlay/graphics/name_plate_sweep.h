#pragma once
// The light sweep of the sports seat card's name plate: a soft band slanted
// at 25 degrees (bright core, faint shoulders) clipped exactly to the plate's
// slanted left and right edges, drawn as one small quad per profile segment.
// The seat pass animates it (crossing right to left every six seconds) and
// calls this once per card and frame.
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "overlay/engine/skin_palette.h"

class OverlayEncoder;
namespace platform::gpu {
class RenderPipelineState;
}

namespace SeatCard {

using SweepPoint = std::array<float, 2>;

// Card units to surface pixels: (x, y) lands at origin + ((x, y) + offset) × scale.
struct SweepMapping {
    float scale = 1;
    SweepPoint origin{0, 0};
    SweepPoint offset{0, 0};
    std::array<float, 2> surfaceSize{0, 0};
};

struct SweepBand {
    std::pair<SweepPoint, SweepPoint> leftEdge, rightEdge;  // (top, bottom) of each plate edge
    float top = 0, bottom = 0;                              // the band's rows
    float width = 0;                                        // W, units
    float offset = 0;                                       // x of position 0 at y = 83
};

// (position in units, intensity): (0, 0), (0.4 W, 0.1), (0.5 W, 0.6), (0.6 W, 0.1), (W, 0).
std::vector<std::pair<float, float>> defaultSweepProfile(float width);

// Draws the band; `stops` are (fraction of W, intensity) pairs and must not be
// empty when given. Nothing at or below opacity 0.001.
void drawLightSweep(OverlayEncoder& encoder, const std::shared_ptr<platform::gpu::RenderPipelineState>& pipeline,
                    const std::optional<std::vector<std::pair<float, float>>>& stops, const SweepBand& band,
                    float opacity, const OverlayColor& color, const SweepMapping& mapping);

// The seat pass's timing: band offset and opacity at frame time t for a band W wide.
struct SweepPhase {
    float offset = 0, opacity = 0;
};
SweepPhase lightSweepPhase(double t, float width);

}  // namespace SeatCard
