#pragma once
// The tank and outs pass, right after the seat pass: the TANK callout at the
// seat of a player who has thought over one decision for a minute or more,
// then the outs strips while the outs timeline has a strip on air, in the
// vertical form on a portrait surface and the horizontal form otherwise.
// Neither is drawn without a card atlas or once the card-camera seats are
// hidden. The sports look carries its Draw only on a landscape surface.
#include <cstdint>
#include <memory>
#include <optional>

#include "overlay/graphics/outs_strip.h"

struct Animator;
struct RenderState;
namespace overlay::board {
struct BoardFrame;
}

namespace overlay::renderer {

struct TankOutsPlan {
    std::optional<std::int64_t> tankSeat;  // the callout's seat; none: no callout
    double thinking = 0;                   // seconds on the decision
    bool outs = false;                     // the outs strips are drawn
    bool vertical = false;                 // in their vertical form
    bool sportsLook = false;               // the context carries the sports Draw
};

TankOutsPlan planTankAndOuts(const RenderState& state, const Animator& animator, bool hasAtlas, float width,
                             float height, double t);

// The strips' drawing context over the frame's encoder and pipelines; the
// styled plate pipeline serves the sports look's plates.
OutsStrip::Context tankOutsContext(const overlay::board::BoardFrame& frame, const Draw::PSO& styledPlate,
                                   bool sportsLook);

// Draws the pass into the frame's encoder (the outs timeline may push back a
// strip of a seat still animating).
void drawTankAndOuts(const RenderState& state, Animator& animator, const overlay::board::BoardFrame& frame,
                     const Draw::PSO& styledPlate);

}  // namespace overlay::renderer
