#include "platform/dispatch/dispatch_group.h"

#include <cassert>

namespace platform::dispatch {

struct DispatchGroup::State {
    std::mutex mutex;  // guards count and waiters
    std::condition_variable emptied;
    int count = 0;
    std::vector<std::pair<DispatchQueue, Work>> notifications;
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() const {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave() const {
    std::vector<std::pair<DispatchQueue, Work>> ready;
    {
        std::lock_guard lock(state_->mutex);
        assert(state_->count > 0 && "leave without enter");
        if (state_->count == 0) return;
        if (--state_->count > 0) return;
        ready.swap(state_->notifications);
    }
    state_->emptied.notify_all();
    for (auto& [queue, work] : ready) queue.async(std::move(work));
}

void DispatchGroup::async(const DispatchQueue& queue, Work work) const {
    enter();
    queue.async([group = *this, work = std::move(work)]() mutable {
        struct Leave {
            const DispatchGroup& group;
            ~Leave() { group.leave(); }
        } leave{group};
        work();
    });
}

bool DispatchGroup::wait(Duration timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->emptied.wait_for(lock, timeout, [this] { return state_->count == 0; });
}

void DispatchGroup::wait() const {
    std::unique_lock lock(state_->mutex);
    state_->emptied.wait(lock, [this] { return state_->count == 0; });
}

void DispatchGroup::notify(const DispatchQueue& queue, Work work) const {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->count > 0) {
            state_->notifications.emplace_back(queue, std::move(work));
            return;
        }
    }
    queue.async(std::move(work));
}

}  // namespace platform::dispatch
