#pragma once
// The premium HUD's vector decorations: plate with hatch, sheen and gold
// edge; avatar badge over a stack tab; hexagonal equity badge; action plate
// coloured by the action; card backdrop; and the light sweep over the plate.
#include <memory>
#include <string_view>

#include "overlay/engine/hud_view.h"

namespace overlay::hud {

// Black at 0.8, radius max(2, 4 × scale), offset (3, 5) × scale.
Shadow premiumDropShadow(double scale);

HUDView premiumPlate(double scale);
HUDView premiumDiagHatchOverlay(double scale);
HUDView premiumStackBadge(double cx, double cy, double r, double scale);
HUDView premiumAvatarBadge(double scale, double avatarCenterX, double avatarCenterY, double avatarRadius);
HUDView premiumEquityBadge(double scale);
HUDView premiumActionPlate(std::string_view actionText, double scale);
HUDView premiumCardBackdrop(double scale);
// The sweep at phase p (0 when made; the toolkit animates it to 1 over 6 s
// with the curve (0.4, 0, 0.2, 1), repeating, after a 2 s delay).
HUDView premiumShimmerDecoration(double scale, double phase);
struct ShimmerTiming {
    static constexpr double duration = 6, delay = 2;
    static constexpr double c1x = 0.4, c1y = 0, c2x = 0.2, c2y = 1;
};

// The hatch tile for a scale, quantised to steps of 0.02; one tile is kept
// for the process (main thread only) and made again only for a new scale.
struct HatchTile {
    double quantisedScale = 0;
    std::shared_ptr<const TileImage> image;
};
HatchTile hatchTile(double scale);
// How many times a tile was rendered (a new scale each time).
int hatchTileRenderCount();

}  // namespace overlay::hud
