#pragma once
// Set by the game state manager while the camera feed behind the overlay is
// to be blurred; read by the program compositor on its own thread.
#include <atomic>

inline std::atomic<bool>& feedBlurActive() {
    static std::atomic<bool> active{false};
    return active;
}
