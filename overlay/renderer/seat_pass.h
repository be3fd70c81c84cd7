#pragma once
// The seat pass: which seats are on air this frame, where they sit (a rail
// down the left of a landscape surface, a two-column grid on a portrait one)
// and their flags; then each seat drawn through the board's seat HUD.
#include <cstdint>
#include <vector>

#include "core/model/render_state.h"

struct Animator;
namespace overlay::board {
struct BoardFrame;
}

namespace overlay::renderer {

struct SeatPlacement {
    SeatInfo seat;
    float x = 0, y = 0, scale = 1;  // logical pixels
    bool isDealer = false, isActionOn = false;
    int equityTier = 2;              // 0 gold, 1 second, 2 none
    int boardTier0 = 2, boardTier1 = 2;
};

// The seats drawn at frame time t on a W × H surface, in drawing order; empty
// when nothing is drawn.
std::vector<SeatPlacement> placeSeats(const RenderState& state, const Animator& animator, float width, float height,
                                      double t);

// Draws the placed seats into the frame's encoder.
void drawSeats(const RenderState& state, const Animator& animator, overlay::board::BoardFrame& frame);

}  // namespace overlay::renderer
