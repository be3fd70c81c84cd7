#include "app/lifecycle/game_state_sleep_wake.h"

#include "core/game/game_state_manager.h"
#include "core/services/log.h"

void GameStateSleepWake::willSleep() {
    auto manager = GameStateManager::current();
    if (!manager) return;
    Log::write(Log::video, "[DIAG/lifecycle] GameState suspendForSleep — closing WS pipe to backend");
    manager->suspendForSleep();
}

void GameStateSleepWake::didWake() {
    auto manager = GameStateManager::current();
    if (!manager) return;
    Log::write(Log::video, "[DIAG/lifecycle] GameState resumeAfterWake — re-arming WS bridge");
    manager->wsReconnectAttempts = 0;
    manager->cameraRelayReconnectAttempts = 0;
    manager->connect();
}
