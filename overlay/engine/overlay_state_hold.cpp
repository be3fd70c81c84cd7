#include "overlay/engine/overlay_state_hold.h"

#include <chrono>
#include <cmath>

#include "core/game/game_state_manager.h"
#include "overlay/viewbased/game_state_source.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/dispatch_timer.h"

namespace {

double absoluteNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
}

}  // namespace

OverlayStateHold& OverlayStateHold::shared() {
    static OverlayStateHold hold(Dependencies{});
    return hold;
}

OverlayStateHold::OverlayStateHold(Dependencies dependencies) : deps_(std::move(dependencies)) {
    if (!deps_.currentManager) deps_.currentManager = [] { return GameStateManager::current(); };
    if (!deps_.now) deps_.now = absoluteNow;
}

OverlayStateHold::~OverlayStateHold() = default;

GameStateSnapshot OverlayStateHold::capture(const GameStateManager& manager) const {
    return deps_.capture ? deps_.capture(manager) : snapshotOf(manager);
}

void OverlayStateHold::setHoldSeconds(double seconds) {
    if (std::isnan(seconds) || seconds < 0) seconds = 0;
    if (seconds == holdSeconds_) return;
    holdSeconds_ = seconds;
    if (seconds > 0) {
        if (!timer_ && deps_.withTimer) {
            timer_ = std::make_unique<platform::dispatch::DispatchTimer>(platform::dispatch::DispatchQueue::main(),
                                                                        [this] { record(deps_.now()); });
            const auto interval = std::chrono::duration_cast<platform::dispatch::Duration>(
                std::chrono::duration<double>(1.0 / 30));
            timer_->schedule(interval, interval);
        }
        record(deps_.now());
        return;
    }
    if (timer_) timer_->cancel();
    timer_.reset();
    history_.clear();
}

void OverlayStateHold::record(double now) {
    if (!(holdSeconds_ > 0)) return;
    auto manager = deps_.currentManager();
    if (!manager) return;
    history_.push_back({now, capture(*manager)});
    // Keep the window plus exactly one entry older than it.
    const double cutoff = now - holdSeconds_ - 1;
    size_t first = 0;
    while (first < history_.size() && history_[first].t < cutoff) ++first;
    if (first >= 2) history_.erase(history_.begin(), history_.begin() + std::ptrdiff_t(first - 1));
}

GameStateSnapshot OverlayStateHold::snapshot(const GameStateManager& manager, double now) {
    if (holdSeconds_ > 0 && !history_.empty()) {
        const double target = now - holdSeconds_;
        const Entry* chosen = &history_.front();
        for (const auto& entry : history_) {
            if (entry.t > target) break;
            chosen = &entry;
        }
        return chosen->snapshot;
    }
    return capture(manager);
}
