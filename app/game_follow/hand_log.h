#pragma once
// Writes the hand-by-hand story of the live table into the session log. It
// watches the game state manager's published values and, after each burst of
// changes (one snapshot sets many values on the main thread), looks at the
// table once and logs what the hand follower makes of it. Main thread only.
#include <memory>
#include <vector>

#include "app/game_follow/hand_follower.h"
#include "platform/observe/cancellable.h"

class GameStateManager;

namespace app {

// The follower's view of the manager's published table.
TableView tableViewOf(const GameStateManager& manager);

class HandLog {
public:
    explicit HandLog(std::shared_ptr<GameStateManager> manager);
    ~HandLog();
    HandLog(const HandLog&) = delete;
    HandLog& operator=(const HandLog&) = delete;

private:
    void scheduleLook();
    void look();

    std::weak_ptr<GameStateManager> manager_;
    HandFollower follower_;
    std::vector<platform::observe::Cancellable> subscriptions_;
    bool lookQueued_ = false;
    // Queued looks hold this weakly, so a log that is gone is left alone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace app
