#include "app/game_follow/hand_log.h"

#include "core/game/game_state_manager.h"
#include "core/services/log.h"
#include "platform/dispatch/dispatch_queue.h"

namespace app {

TableView tableViewOf(const GameStateManager& manager) {
    TableView view;
    view.handNumber = manager.lastHandNumber;
    view.handPhase = manager.handPhase.get();
    view.gameMode = manager.gameMode.get();
    for (const auto& seat : manager.seats.get())
        view.seats.push_back({seat.seatId, seat.name.value_or(""), seat.inHand.value_or(false)});
    view.boards = manager.boards.get();
    // A single-board feed may fill only the plain board.
    if (view.boards.size() <= 1 && (view.boards.empty() || view.boards.front().empty()))
        view.boards = {manager.board.get()};
    view.payoutApplied = manager.payoutApplied.get();
    view.payoutDeltas = manager.payoutDeltas.get();
    view.currency = manager.currency.get();
    return view;
}

HandLog::HandLog(std::shared_ptr<GameStateManager> manager) : manager_(manager) {
    // Every value the story reads; each new subscription also sends the
    // current value, which queues the first look.
    auto changed = [this](const auto&) { scheduleLook(); };
    subscriptions_.push_back(manager->handPhase.publisher().sink(changed));
    subscriptions_.push_back(manager->seats.publisher().sink(changed));
    subscriptions_.push_back(manager->board.publisher().sink(changed));
    subscriptions_.push_back(manager->boards.publisher().sink(changed));
    subscriptions_.push_back(manager->gameMode.publisher().sink(changed));
    subscriptions_.push_back(manager->payoutApplied.publisher().sink(changed));
    subscriptions_.push_back(manager->payoutDeltas.publisher().sink(changed));
}

HandLog::~HandLog() {
    for (auto& subscription : subscriptions_) subscription.cancel();
}

void HandLog::scheduleLook() {
    if (lookQueued_) return;
    lookQueued_ = true;
    // After the snapshot being applied has set all its values.
    platform::dispatch::DispatchQueue::main().async([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired()) return;
        lookQueued_ = false;
        look();
    });
}

void HandLog::look() {
    auto manager = manager_.lock();
    if (!manager) return;
    for (const auto& line : follower_.observe(tableViewOf(*manager))) Log::write(Log::game, line, Log::Level::info);
}

}  // namespace app
