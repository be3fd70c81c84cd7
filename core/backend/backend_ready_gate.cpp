#include "core/backend/backend_ready_gate.h"

#include "platform/dispatch/dispatch_queue.h"

namespace core::backend {

BackendReadyGate& BackendReadyGate::shared() {
    static BackendReadyGate instance;
    return instance;
}

bool BackendReadyGate::isReady() const {
    std::lock_guard guard(lock_);
    return isReady_;
}

void BackendReadyGate::whenReady(std::function<void()> block) {
    std::unique_lock guard(lock_);
    if (isReady_) {
        guard.unlock();
        block();
        return;
    }
    if (pendingBlocks_.size() >= kMaxPending) pendingBlocks_.pop_front();
    pendingBlocks_.push_back(std::move(block));
}

void BackendReadyGate::markReady() {
    std::deque<std::function<void()>> taken;
    bool wasReady;
    {
        std::lock_guard guard(lock_);
        wasReady = isReady_;
        isReady_ = true;
        taken.swap(pendingBlocks_);
    }
    if (wasReady || taken.empty()) return;
    platform::dispatch::DispatchQueue::global(platform::dispatch::QoS::utility).async([blocks = std::move(taken)]() mutable {
        for (auto& block : blocks) block();
    });
}

void BackendReadyGate::reset() {
    std::lock_guard guard(lock_);
    isReady_ = false;
}

}  // namespace core::backend
