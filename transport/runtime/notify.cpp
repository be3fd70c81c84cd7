#include "transport/runtime/notify.h"

namespace transport::rt {

Notify::Notified Notify::notified() {
    std::lock_guard<std::mutex> g(mutex_);
    return Notified(shared_from_this(), generation_);
}

void Notify::notify_waiters() {
    std::unique_lock<std::mutex> g(mutex_);
    generation_ += 1;
    zazudezu::WaiterList moved = std::move(waiters_);
    g.unlock();
    moved.wake();
}

zazudezu::Poll<bool> Notify::Notified::poll(const zazudezu::Waiter& w) const {
    std::lock_guard<std::mutex> g(n_->mutex_);
    if (n_->generation_ != seen_) return true;
    n_->waiters_.registerWaiter(w);
    return std::nullopt;
}

Task<bool> Notify::Notified::wait(std::chrono::steady_clock::duration timeout) const {
    auto executor = co_await asio::this_coro::executor;
    auto slot = std::make_shared<WakeSlot>(executor);
    asio::steady_timer timer(executor, timeout);
    bool expired = false;
    timer.async_wait([weak = std::weak_ptr<WakeSlot>(slot), &expired](ErrorCode ec) {
        if (ec) return;
        expired = true;
        if (auto s = weak.lock()) s->wake();
    });
    SpanRef span = currentSpan();
    for (;;) {
        zazudezu::Waiter waiter(slot);
        if (poll(waiter)) {
            timer.cancel();
            co_return true;
        }
        if (expired) co_return false;
        co_await slot->asyncWait(asio::use_awaitable);
        setCurrentSpan(span);
    }
}

}  // namespace transport::rt
