#pragma once
// Holds the overlay's game state back by a set time (the stream delay):
// while a hold is set it records a snapshot of the live game state thirty
// times a second and hands out the one that was current the hold time ago;
// with no hold it records nothing and hands out the live state. Main thread.
#include <deque>
#include <functional>
#include <memory>

#include "overlay/viewbased/game_state_snapshot.h"

class GameStateManager;
namespace platform::dispatch {
class DispatchTimer;
}

class OverlayStateHold {
public:
    struct Dependencies {
        std::function<std::shared_ptr<GameStateManager>()> currentManager;  // none: GameStateManager::current
        std::function<GameStateSnapshot(const GameStateManager&)> capture;  // none: snapshotOf
        std::function<double()> now;                                        // none: absolute seconds
        bool withTimer = true;  // tests record by hand
    };

    static OverlayStateHold& shared();
    explicit OverlayStateHold(Dependencies dependencies);
    ~OverlayStateHold();

    // Negative or not-a-number counts as 0; 0 stops recording and forgets.
    void setHoldSeconds(double seconds);
    double holdSeconds() const { return holdSeconds_; }
    void record(double now);
    GameStateSnapshot snapshot(const GameStateManager& manager, double now);

    struct Entry {
        double t = 0;
        GameStateSnapshot snapshot;
    };
    const std::deque<Entry>& history() const { return history_; }
    bool timerRunning() const { return timer_ != nullptr; }

private:
    GameStateSnapshot capture(const GameStateManager& manager) const;
    Dependencies deps_;
    std::deque<Entry> history_;
    std::unique_ptr<platform::dispatch::DispatchTimer> timer_;
    double holdSeconds_ = 0;
};
