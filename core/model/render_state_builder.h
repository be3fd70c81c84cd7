#pragma once
// Building the render state from a game-state snapshot: each seat's on-air
// vocabulary (all-in, amount to call, corrected counts, duplicate hole cards,
// a live hand) and the equity podiums; everything else is copied.
#include <cstddef>
#include <vector>

#include "core/game/seat.h"
#include "core/model/render_clock.h"
#include "core/model/render_state.h"

struct GameStateSnapshot;

// The build at the given clock reading (tests pass their own).
RenderState buildRenderState(const GameStateSnapshot& snapshot, RenderClockReading now);

SeatInfo seatInfoFromSeat(const Seat& seat);
// Rewrites each seat's duplicateHoleCards in place.
void markDuplicateHoleCards(std::vector<SeatInfo>& seats);

// The process-wide memory of stack-count corrections already seen.
std::size_t recountFirstSeenCountForTesting();
void resetRecountFirstSeenForTesting();
