#include "platform/dispatch/dispatch_timer.h"

#include <mutex>

#include "platform/dispatch/scheduler.h"

namespace platform::dispatch {

struct DispatchTimer::State : std::enable_shared_from_this<State> {
    State(DispatchQueue q, std::function<void()> h) : queue(std::move(q)), handler(std::move(h)) {}

    DispatchQueue queue;
    std::function<void()> handler;
    std::mutex mutex;  // guards everything below
    std::uint64_t generation = 0;  // bumped by every schedule and cancel
    detail::Scheduler::EntryId entry = 0;
    TimePoint deadline{};
    Duration interval{};
    bool fireQueued = false;  // a handler run waits on the queue: coalesce
    bool cancelled = true;

    void arm(std::unique_lock<std::mutex>&) {
        const auto gen = generation;
        entry = detail::Scheduler::shared().schedule(deadline, [weak = weak_from_this(), gen] {
            if (auto self = weak.lock()) self->fired(gen);
        });
    }

    void fired(std::uint64_t gen) {
        std::unique_lock lock(mutex);
        if (gen != generation || cancelled) return;
        entry = 0;
        if (!fireQueued) {
            fireQueued = true;
            queue.async([weak = weak_from_this(), gen] {
                if (auto self = weak.lock()) self->runHandler(gen);
            });
        }
        if (interval > Duration::zero()) {
            const auto current = now();
            do deadline += interval;
            while (deadline <= current);
            arm(lock);
        }
    }

    void runHandler(std::uint64_t gen) {
        {
            std::lock_guard lock(mutex);
            fireQueued = false;
            if (gen != generation || cancelled) return;
        }
        handler();
    }
};

DispatchTimer::DispatchTimer(DispatchQueue queue, std::function<void()> handler)
    : state_(std::make_shared<State>(std::move(queue), std::move(handler))) {}

DispatchTimer::~DispatchTimer() { cancel(); }

void DispatchTimer::schedule(Duration initialDelay, Duration interval) {
    std::unique_lock lock(state_->mutex);
    if (state_->entry) detail::Scheduler::shared().cancel(state_->entry);
    ++state_->generation;
    state_->cancelled = false;
    state_->fireQueued = false;
    state_->interval = interval;
    state_->deadline = now() + initialDelay;
    state_->arm(lock);
}

void DispatchTimer::cancel() {
    std::lock_guard lock(state_->mutex);
    if (state_->entry) detail::Scheduler::shared().cancel(state_->entry);
    state_->entry = 0;
    ++state_->generation;
    state_->cancelled = true;
}

bool DispatchTimer::isCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

}  // namespace platform::dispatch
