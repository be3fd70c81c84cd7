#pragma once
// The seat HUD's fixed geometry in the seat's local frame (local pixels,
// y down; one seat's origin and scale map it to the surface), its hole-card
// slots per game family, and the small colour, point and text-fit helpers
// the seat and board drawing share. Pure values and functions, any thread.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/model/game_mode.h"
#include "overlay/engine/overlay_layout.h"
#include "overlay/engine/skin_palette.h"

using LocalPoint = std::array<float, 2>;
using LocalQuad = std::array<LocalPoint, 4>;  // top-left, top-right, bottom-right, bottom-left

struct SeatHUDGeometry {
    LocalQuad plateOuter, plateInner, topBand, accentStripe, actionBadge;
    LocalPoint actionBadgeMidRight, nameAnchor, actionTextAnchor, positionCoin, transitionTestPoint;
    LocalPoint avatarCenter{106.666f, 83.333f};
    LocalQuad stackBox{{{55, 143}, {165, 143}, {150, 183}, {40, 183}}};
    LocalPoint stackTextAnchor{105, 163};
    float avatarShadowRadius = 89;

    static const SeatHUDGeometry& holdem();
    static const SeatHUDGeometry& plo();
    // The PLO column for the four- and five-card Omaha families, else hold'em.
    static const SeatHUDGeometry& forMode(GameMode mode);
};

// The hold'em, four-card and five-card PLO hole-card slots (top y −5).
std::vector<LayoutRect> defaultHoleCardSlots(GameMode mode);

OverlayColor scaleColor(const OverlayColor& color, float k);
// Linear between the stops around x (positions ascending); the last colour past the end.
OverlayColor gradientColorAt(const std::vector<std::pair<float, OverlayColor>>& stops, float x);
// p moved toward a by min(0.3·|a − p|, c); p itself when they coincide.
LocalPoint pointToward(const LocalPoint& p, const LocalPoint& a, float c);
// The first character of a name (one UTF-8 sequence) upper-cased; "?" when empty.
std::string avatarInitial(const std::string& name);

// A text's placement inside a span: centre offset from its anchor and scale.
struct TextFitResult {
    float dx = 0, scale = 1;
    friend bool operator==(const TextFitResult&, const TextFitResult&) = default;
};
// The player name (glyph width in local pixels at scale 1) on the plate:
// centred between the avatar circle and the plate's right edge, shrunk to
// fit, never below 0.72.
TextFitResult fitNameText(float glyphWidth, const SeatHUDGeometry& geometry);
// The stack text in the stack box: on its anchor when it fits, shrunk (never
// below 0.7) and centred in the box otherwise.
TextFitResult fitStackText(float glyphWidth, const SeatHUDGeometry& geometry);
