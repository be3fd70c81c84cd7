#include "platform/dispatch/scheduler.h"

#include <pthread.h>

namespace platform::dispatch {

TimePoint now() { return detail::Scheduler::shared().now(); }

namespace testing {
void useManualTime() { detail::Scheduler::shared().useManualTime(); }
void advance(Duration by) { detail::Scheduler::shared().advance(by); }
bool isManualTime() { return detail::Scheduler::shared().isManualTime(); }
void useRealTime() { detail::Scheduler::shared().useRealTime(); }
}  // namespace testing

namespace detail {

Scheduler& Scheduler::shared() {
    // Never destroyed: work may still be scheduled while statics unwind.
    static auto* instance = new Scheduler();
    return *instance;
}

Scheduler::Scheduler() {
    thread_ = std::thread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), "fc.scheduler");
    thread_.detach();
}

TimePoint Scheduler::now() {
    std::lock_guard lock(mutex_);
    return manual_ ? manualNow_ : Clock::now();
}

bool Scheduler::isManualTime() {
    std::lock_guard lock(mutex_);
    return manual_;
}

void Scheduler::useManualTime() {
    std::lock_guard lock(mutex_);
    if (!manual_) {
        manual_ = true;
        manualNow_ = Clock::now();
    }
    wake_.notify_all();
}

void Scheduler::useRealTime() {
    std::lock_guard lock(mutex_);
    manual_ = false;
    wake_.notify_all();
}

Scheduler::EntryId Scheduler::schedule(TimePoint deadline, Work fire) {
    std::lock_guard lock(mutex_);
    const EntryId id = nextId_++;
    entries_.emplace(deadline, std::make_pair(id, std::move(fire)));
    byId_.emplace(id, deadline);
    wake_.notify_all();
    return id;
}

bool Scheduler::cancel(EntryId id) {
    std::lock_guard lock(mutex_);
    auto found = byId_.find(id);
    if (found == byId_.end()) return false;
    auto [first, last] = entries_.equal_range(found->second);
    for (auto it = first; it != last; ++it) {
        if (it->second.first == id) {
            entries_.erase(it);
            break;
        }
    }
    byId_.erase(found);
    return true;
}

void Scheduler::fireDue(std::unique_lock<std::mutex>& lock, TimePoint when) {
    while (!entries_.empty() && entries_.begin()->first <= when) {
        auto node = entries_.extract(entries_.begin());
        byId_.erase(node.mapped().first);
        Work fire = std::move(node.mapped().second);
        lock.unlock();
        fire();
        lock.lock();
    }
}

void Scheduler::advance(Duration by) {
    std::unique_lock lock(mutex_);
    if (!manual_) return;
    manualNow_ += by;
    // Fire on the caller's thread so that, when advance returns, everything
    // that fell due has been handed to its queue.
    fireDue(lock, manualNow_);
}

void Scheduler::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (manual_) {
            wake_.wait(lock);
            continue;
        }
        if (entries_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const TimePoint next = entries_.begin()->first;
        if (Clock::now() < next) {
            wake_.wait_until(lock, next);
            continue;
        }
        fireDue(lock, Clock::now());
    }
}

}  // namespace detail
}  // namespace platform::dispatch
