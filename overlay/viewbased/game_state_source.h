#pragma once
// The view-based overlay's game state: the manager in use, or one of its own
// (never connected) while none is registered; and the copy of its published
// state that the overlay draws from.
#include <memory>

#include "overlay/viewbased/game_state_snapshot.h"

class GameStateManager;

std::shared_ptr<GameStateManager> overlayGameState();
GameStateSnapshot snapshotOf(const GameStateManager& manager);
