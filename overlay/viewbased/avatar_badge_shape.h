#pragma once
// The flat avatar badge of the view-based overlay, built from the HUD scale
// and the avatar circle in reference units; the view toolkit draws it.
#include "overlay/engine/hud_view.h"

namespace overlay::hud {

inline HUDView avatarBadgeShape(double scale, double avatarCenterX, double avatarCenterY, double avatarRadius) {
    HUDView view;
    view.name = "AvatarBadgeShape";
    view.shape = ShapeKind::avatarBadgeShape;
    view.values = {scale, avatarCenterX, avatarCenterY, avatarRadius};
    view.origin = {avatarCenterX * scale, avatarCenterY * scale};
    view.radius = avatarRadius * scale;
    return view;
}

}  // namespace overlay::hud
