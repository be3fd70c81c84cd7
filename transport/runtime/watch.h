#pragma once
// A latest-value cell with change notification: one sender stores values,
// receivers see the newest one and wait for the next change. Changes between
// two looks collapse into the latest value.
#include <memory>
#include <mutex>
#include <utility>

#include "transport/runtime/wake.h"
#include "transport/zazudezu/cell.h"

namespace transport::rt {

namespace detail {
template <class T>
struct WatchState {
    template <class... A>
    explicit WatchState(A&&... a) : value(std::forward<A>(a)...) {}
    std::mutex mutex;  // guards every field below
    T value;
    uint64_t version = 0;
    bool senderGone = false;
    zazudezu::WaiterList waiters;
};
}  // namespace detail

template <class T>
class WatchReceiver {
public:
    WatchReceiver() = default;
    explicit WatchReceiver(std::shared_ptr<detail::WatchState<T>> s, uint64_t seen) : s_(std::move(s)), seen_(seen) {}
    WatchReceiver(WatchReceiver&&) noexcept = default;
    WatchReceiver& operator=(WatchReceiver&&) noexcept = default;
    WatchReceiver clone() const { return WatchReceiver(s_, seen_); }

    T borrow() const {
        std::lock_guard<std::mutex> g(s_->mutex);
        return s_->value;
    }
    // The newest value, marked as seen.
    T borrow_and_update() {
        std::lock_guard<std::mutex> g(s_->mutex);
        seen_ = s_->version;
        return s_->value;
    }
    bool has_changed() const {
        std::lock_guard<std::mutex> g(s_->mutex);
        return s_->version != seen_;
    }
    // Ready true on a value not seen yet (marking it seen), false once the
    // sender is gone with nothing new.
    zazudezu::Poll<bool> poll_changed(const zazudezu::Waiter& w) {
        std::lock_guard<std::mutex> g(s_->mutex);
        if (s_->version != seen_) {
            seen_ = s_->version;
            return true;
        }
        if (s_->senderGone) return false;
        s_->waiters.registerWaiter(w);
        return std::nullopt;
    }
    Task<bool> changed() {
        return pollUntilReady([this](const zazudezu::Waiter& w) { return poll_changed(w); });
    }

private:
    std::shared_ptr<detail::WatchState<T>> s_;
    uint64_t seen_ = 0;
};

template <class T>
class WatchSender {
public:
    WatchSender() = default;
    explicit WatchSender(std::shared_ptr<detail::WatchState<T>> s) : s_(std::move(s)) {}
    WatchSender(WatchSender&&) noexcept = default;
    WatchSender& operator=(WatchSender&& o) noexcept {
        if (this != &o) {
            reset();
            s_ = std::move(o.s_);
        }
        return *this;
    }
    ~WatchSender() { reset(); }

    // Stores `v` only when it differs; only then receivers are woken.
    bool send_if_changed(const T& v) const {
        std::unique_lock<std::mutex> g(s_->mutex);
        if (s_->value == v) return false;
        s_->value = v;
        s_->version += 1;
        zazudezu::WaiterList moved = std::move(s_->waiters);
        g.unlock();
        moved.wake();
        return true;
    }
    T borrow() const {
        std::lock_guard<std::mutex> g(s_->mutex);
        return s_->value;
    }
    WatchReceiver<T> subscribe() const {
        std::lock_guard<std::mutex> g(s_->mutex);
        return WatchReceiver<T>(s_, s_->version);
    }
    void reset() {
        if (!s_) return;
        auto s = std::move(s_);
        std::unique_lock<std::mutex> g(s->mutex);
        s->senderGone = true;
        zazudezu::WaiterList moved = std::move(s->waiters);
        g.unlock();
        moved.wake();
    }

private:
    std::shared_ptr<detail::WatchState<T>> s_;
};

template <class T>
std::pair<WatchSender<T>, WatchReceiver<T>> watch_channel(T initial) {
    auto s = std::make_shared<detail::WatchState<T>>(std::move(initial));
    return {WatchSender<T>(s), WatchReceiver<T>(s, 0)};
}

}  // namespace transport::rt
