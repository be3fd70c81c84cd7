#include "app/window/content_view_start.h"

#include "core/game/game_state_manager.h"
#include "core/services/log.h"

bool ContentViewStart::connectGameState() {
    auto manager = GameStateManager::current();
    if (!manager) return false;
    Log::write(Log::game, " GameStateManager: Connecting to backend...", Log::Level::default_);
    // Loading the starting-soon picture and its state join here with the show screens.
    manager->connect();
    return true;
}
