#include "platform/dispatch/concurrent_perform.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/dispatch/dispatch_queue.h"

namespace platform::dispatch {

namespace {

// Outlives the call: a helper that starts after every index has been claimed
// only reads the counter and leaves, never touching the caller's body.
struct PerformState {
    explicit PerformState(int count) : count(count) {}
    const int count;
    std::atomic<int> next{0};
    std::mutex lock;  // guards finished
    std::condition_variable allFinished;
    int finished = 0;

    void runClaimed(const std::function<void(int)>* body) {
        int ran = 0;
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            (*body)(i);
            ++ran;
        }
        if (ran == 0) return;
        std::lock_guard guard(lock);
        finished += ran;
        if (finished == count) allFinished.notify_all();
    }
};

}  // namespace

void concurrentPerform(int count, int maxThreads, const std::function<void(int)>& body) {
    if (count <= 0) return;
    const int helpers = std::clamp(std::min(count, maxThreads) - 1, 0, count - 1);
    if (helpers == 0) {
        for (int i = 0; i < count; ++i) body(i);
        return;
    }
    auto state = std::make_shared<PerformState>(count);
    const auto* bodyPtr = &body;
    const auto queue = DispatchQueue::global(QoS::userInteractive);
    for (int h = 0; h < helpers; ++h) queue.async([state, bodyPtr] { state->runClaimed(bodyPtr); });
    state->runClaimed(bodyPtr);
    std::unique_lock guard(state->lock);
    state->allFinished.wait(guard, [&] { return state->finished == state->count; });
}

}  // namespace platform::dispatch
