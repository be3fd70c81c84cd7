#pragma once
// The TANK callout: when the player to act has been thinking over one decision
// for a minute or more, an outs strip head beside that player reads "TANK"
// with a running clock of the thinking time. On the horizontal canvas it
// stands where the seat's first outs strip would, right of the plate; on the
// vertical canvas it is centred above the seat grid and names the player. It
// comes in over half a second and pulses once a second (the plain look's red
// tank bar swells, the sports look's count plate flashes).
#include <cstdint>
#include <optional>
#include <string>

#include "overlay/graphics/outs_strip.h"

struct Animator;
struct RenderState;

namespace OutsStrip {

// "m:ss" of whole minutes and the remaining seconds.
std::string tankClockText(double elapsed);
// 0 at a minute, fully in half a second later (ease-out quad).
float tankAppear(double elapsed);
// Plain look: the tank bar's strength, one slow swell a second. Sports look:
// the count plate's glow, a short flash at each whole second.
float tankBeat(bool sports, double elapsed);

// The callout as drawn this frame.
struct TankCallout {
    std::string clock;
    std::optional<std::string> name;  // vertical canvas only
    float x = 0, y = 0;               // the head's top-left, pixels
    float scale = 1;                  // pixels per design unit
    float width = 0;                  // the head's width, design units
    float opacity = 0;                // its entrance times the card-camera hide
    float glowAlpha = 0.35f;          // the count plate's glow (sports look)
    float barAlpha = 0;               // the tank bar's opacity (plain look only)
};

// None when the seat is not on screen or the thinking time is not a number.
std::optional<TankCallout> placeTankCallout(const RenderState& state, const Context& ctx, std::int64_t tankSeatId,
                                            const Animator& animator, double elapsed, double now);

// Draws the callout for the seat; the caller calls it once elapsed ≥ 60 s.
void drawTankCallout(const RenderState& state, const Context& ctx, std::int64_t tankSeatId, const Animator& animator,
                     double elapsed, double now);

}  // namespace OutsStrip
