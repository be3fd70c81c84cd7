#include "features/scenes/multi_scene_view.h"

#include "core/game/game_state_manager.h"
#include "video/compositor/overlay_view_model.h"

MultiSceneView::MultiSceneView()
    : gameState_(GameStateManager::create()), viewModel_(std::make_shared<OverlayViewModel>()) {}

void MultiSceneView::firstShown() {
    if (shown_) return;
    shown_ = true;
    gameState_->delegate = viewModel_;
    OverlayViewModel::setCurrent(viewModel_);
    GameStateManager::setCurrent(gameState_);
    // The phone camera managers attach to the manager's bridge once they exist.
}
