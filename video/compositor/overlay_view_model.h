#pragma once
// The overlay view model as the game state manager sees it: the scene on
// program, and the two scene commands. Scene switching itself arrives with
// the multi-scene view; until then the commands are logged and dropped.
#include <cstdint>
#include <memory>
#include <optional>

#include "core/game/game_state_delegate.h"

class OverlayViewModel : public GameStateDelegate, public std::enable_shared_from_this<OverlayViewModel> {
public:
    std::optional<std::int64_t> broadcastingSceneNumber;
    std::optional<std::int64_t> activeSceneNumber;
    std::optional<std::int64_t> cardCameraScene;

    void handleAutoSceneSwitch(const AutoSceneSwitchMessage& message) override;
    void setCardCameraScene(std::int64_t scene, bool absent) override;

    // The scene on program: the broadcasting one when set, else the active one.
    std::optional<std::int64_t> sceneOnProgram() const {
        return broadcastingSceneNumber ? broadcastingSceneNumber : activeSceneNumber;
    }

    // The process-wide weak reference to the view model in use.
    static std::shared_ptr<OverlayViewModel> current();
    static void setCurrent(const std::shared_ptr<OverlayViewModel>& model);
};
