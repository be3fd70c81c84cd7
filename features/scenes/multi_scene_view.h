#pragma once
// The multi-scene view's part in starting the game feed: when first shown it
// makes the application's game state manager (once for the view's life),
// makes the overlay view model its delegate and registers both as current.
#include <memory>

class GameStateManager;
class OverlayViewModel;

class MultiSceneView {
public:
    MultiSceneView();
    // Main thread; later calls do nothing.
    void firstShown();

    const std::shared_ptr<GameStateManager>& gameState() const { return gameState_; }
    const std::shared_ptr<OverlayViewModel>& viewModel() const { return viewModel_; }

private:
    bool shown_ = false;
    std::shared_ptr<GameStateManager> gameState_;
    std::shared_ptr<OverlayViewModel> viewModel_;
};
