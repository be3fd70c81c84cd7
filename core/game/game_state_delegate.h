#pragma once
// What the game state manager's scene commands ask of the overlay view model.
#include <cstdint>

#include "core/game/side_records.h"

class GameStateDelegate {
public:
    virtual ~GameStateDelegate() = default;
    // Switches the program to the message's scene, or refuses (and logs) when
    // that scene cannot show the action.
    virtual void handleAutoSceneSwitch(const AutoSceneSwitchMessage& message) = 0;
    // Ignored when `absent`; below 1 clears the card-camera scene.
    virtual void setCardCameraScene(std::int64_t scene, bool absent) = 0;
};
