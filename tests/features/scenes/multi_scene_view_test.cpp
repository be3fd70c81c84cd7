#include "features/scenes/multi_scene_view.h"

#include <gtest/gtest.h>

#include "core/game/game_state_manager.h"
#include "overlay/viewbased/game_state_source.h"
#include "platform/dispatch/main_queue.h"
#include "video/compositor/overlay_view_model.h"

TEST(MultiSceneView, RegistersItsGameStateAndViewModelWhenFirstShown) {
    platform::dispatch::MainQueue::adoptCurrentThread();
    {
        MultiSceneView view;
        EXPECT_NE(GameStateManager::current(), view.gameState());
        view.firstShown();
        EXPECT_EQ(GameStateManager::current(), view.gameState());
        EXPECT_EQ(OverlayViewModel::current(), view.viewModel());
        EXPECT_EQ(view.gameState()->delegate.lock(), view.viewModel());
        EXPECT_FALSE(view.gameState()->hasSocket());  // shown, not connected
        EXPECT_EQ(overlayGameState(), view.gameState());

        // The overlay draws from a copy of the published state.
        view.gameState()->pot.set(42);
        view.gameState()->handPhase.set("active");
        const auto snapshot = snapshotOf(*view.gameState());
        EXPECT_EQ(snapshot.pot, 42);
        EXPECT_EQ(snapshot.handPhase, "active");
        EXPECT_EQ(snapshot.lockedStatsCards, defaultLockedStatsCards());
    }
    GameStateManager::setCurrent(nullptr);
    platform::dispatch::MainQueue::drain();
}
