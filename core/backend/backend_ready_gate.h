#pragma once
// Holds work meant for the engine until the launcher has seen it healthy.
// Work handed in while ready runs at once on the caller's thread; otherwise it
// waits (at most 64 items, the oldest dropped first) and runs, in order, on a
// utility queue at the next markReady. Only the launcher opens and closes it.
#include <deque>
#include <functional>
#include <mutex>

namespace core::backend {

class BackendReadyGate {
public:
    static constexpr std::size_t kMaxPending = 64;

    static BackendReadyGate& shared();

    bool isReady() const;
    void whenReady(std::function<void()> block);
    void markReady();
    void reset();

private:
    mutable std::mutex lock_;  // guards isReady_ and pendingBlocks_
    bool isReady_ = false;
    std::deque<std::function<void()>> pendingBlocks_;
};

}  // namespace core::backend
