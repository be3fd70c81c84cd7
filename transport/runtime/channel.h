#pragma once
// An unbounded, in-order, multi-producer single-consumer channel on the
// runtime's waiting primitive. Unlike Asio's channels it sees the last sender
// go: the receiver then drains what is queued and gets the end.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "transport/runtime/wake.h"
#include "transport/zazudezu/cell.h"

namespace transport::rt {

namespace detail {
template <class T>
struct ChannelState {
    std::mutex mutex;  // guards every field below
    std::deque<T> queue;
    size_t senders = 1;
    bool receiverClosed = false;
    zazudezu::WaiterList waiters;
};
}  // namespace detail

template <class T>
class UnboundedReceiver;

template <class T>
class UnboundedSender {
public:
    UnboundedSender() = default;
    explicit UnboundedSender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
    UnboundedSender(UnboundedSender&&) noexcept = default;
    UnboundedSender& operator=(UnboundedSender&& o) noexcept {
        if (this != &o) {
            reset();
            s_ = std::move(o.s_);
        }
        return *this;
    }
    UnboundedSender(const UnboundedSender&) = delete;
    UnboundedSender& operator=(const UnboundedSender&) = delete;
    ~UnboundedSender() { reset(); }

    explicit operator bool() const { return s_ != nullptr; }
    UnboundedSender clone() const {
        std::lock_guard<std::mutex> g(s_->mutex);
        s_->senders += 1;
        return UnboundedSender(s_);
    }
    // Gives the value back when the receiver is gone.
    std::optional<T> send(T value) const {
        std::unique_lock<std::mutex> g(s_->mutex);
        if (s_->receiverClosed) return std::optional<T>(std::move(value));
        s_->queue.push_back(std::move(value));
        zazudezu::WaiterList moved = std::move(s_->waiters);
        g.unlock();
        moved.wake();
        return std::nullopt;
    }
    bool is_closed() const {
        std::lock_guard<std::mutex> g(s_->mutex);
        return s_->receiverClosed;
    }
    bool sameChannel(const UnboundedSender& o) const { return s_ == o.s_; }
    void reset() {
        if (!s_) return;
        auto s = std::move(s_);
        std::unique_lock<std::mutex> g(s->mutex);
        if (--s->senders != 0) return;
        zazudezu::WaiterList moved = std::move(s->waiters);
        g.unlock();
        moved.wake();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
class UnboundedReceiver {
public:
    UnboundedReceiver() = default;
    explicit UnboundedReceiver(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
    UnboundedReceiver(UnboundedReceiver&&) noexcept = default;
    UnboundedReceiver& operator=(UnboundedReceiver&& o) noexcept {
        if (this != &o) {
            close();
            s_ = std::move(o.s_);
        }
        return *this;
    }
    ~UnboundedReceiver() { close(); }

    explicit operator bool() const { return s_ != nullptr; }
    // Ready with a value, or with nothing once every sender is gone (or the
    // receiver was closed) and the queue is drained.
    zazudezu::Poll<std::optional<T>> poll_recv(const zazudezu::Waiter& w) {
        if (!s_) return std::optional<T>();
        std::lock_guard<std::mutex> g(s_->mutex);
        if (!s_->queue.empty()) {
            T v = std::move(s_->queue.front());
            s_->queue.pop_front();
            return std::optional<T>(std::move(v));
        }
        if (s_->senders == 0 || s_->receiverClosed) return std::optional<T>();
        s_->waiters.registerWaiter(w);
        return std::nullopt;
    }
    // A queued value without waiting (nothing when none is queued).
    std::optional<T> try_recv() {
        auto p = poll_recv(zazudezu::Waiter::noop());
        return p ? std::move(*p) : std::nullopt;
    }
    Task<std::optional<T>> recv() {
        return pollUntilReady([this](const zazudezu::Waiter& w) { return poll_recv(w); });
    }
    // Refuses further sends and drops what is queued.
    void close() {
        if (!s_) return;
        std::deque<T> dropped;
        {
            std::lock_guard<std::mutex> g(s_->mutex);
            s_->receiverClosed = true;
            dropped.swap(s_->queue);
        }
    }

private:
    std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
std::pair<UnboundedSender<T>, UnboundedReceiver<T>> unbounded_channel() {
    auto s = std::make_shared<detail::ChannelState<T>>();
    return {UnboundedSender<T>(s), UnboundedReceiver<T>(s)};
}

}  // namespace transport::rt
