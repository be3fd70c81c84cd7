#pragma once
// The main content view's start of the game feed: connects the game state
// manager in use, once the multi-scene view has registered it.
class ContentViewStart {
public:
    // Main thread. Returns false when no game state manager exists yet.
    static bool connectGameState();
};
