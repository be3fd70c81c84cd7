#pragma once
// The broadcast HUD of one player seat for one frame: hole cards, plate,
// avatar, stack box and name, laid out in the seat's local frame (local
// pixels, y down) and mapped to the surface by the seat's origin and scale,
// moved and faded as a whole by the animator's seat animations.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/model/render_state.h"
#include "overlay/board/board_frame.h"

namespace overlay::board {

// How the payout pass draws a seat: faded, shifted, with its payout.
struct SeatHUDOverride {
    float alpha = 1;
    float dx = 0;               // local pixels
    double payoutDelta = 0;     // shown in the stack box instead of the stack
    bool hidesDelta = false;    // the delta was judged zero: the stack is shown
    std::set<std::string> deadCards;  // upper-cased codes to dim
    float deadDim = 0;
};

struct SeatHUDRequest {
    bool isDealer = false;
    bool actionOn = false;
    int equityRank = 2;  // 0 gold, 1 second, 2 other
    int boardRank0 = 2, boardRank1 = 2;
    std::string gameMode = "holdem";  // wire name
    float originX = 0, originY = 0, s = 1;
    std::optional<SeatHUDOverride> override;

    // The flags and ranks of a seat in a state, at a place on the surface.
    static SeatHUDRequest forSeat(const RenderState& state, const SeatInfo& seat, float originX, float originY,
                                  float s);
};

// Draws the seat, or nothing while its entrance has not begun or the hand
// transition covers it.
void drawSeatHUD(const SeatInfo& seat, const SeatHUDRequest& request, BoardFrame& frame);

}  // namespace overlay::board
