#include "transport/runtime/wake.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>

namespace transport::rt {

void WakeSlot::start(Handler handler) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (notified_) {
        notified_ = false;
        lock.unlock();
        asio::post(executor_, [h = std::move(handler)]() mutable { std::move(h)(ErrorCode{}); });
        return;
    }
    auto slot = asio::get_associated_cancellation_slot(handler);
    handler_.emplace(std::move(handler));
    lock.unlock();
    if (slot.is_connected()) {
        slot.assign([weak = weak_from_this()](asio::cancellation_type) {
            if (auto self = weak.lock()) self->cancel();
        });
    }
}

void WakeSlot::wake() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!handler_) {
        notified_ = true;
        return;
    }
    if (wakePosted_) return;
    wakePosted_ = true;
    lock.unlock();
    asio::post(executor_, [self = shared_from_this()] { self->completeOnRuntime(); });
}

void WakeSlot::completeOnRuntime() {
    std::unique_lock<std::mutex> lock(mutex_);
    wakePosted_ = false;
    if (!handler_) return;
    Handler h = std::move(*handler_);
    handler_.reset();
    lock.unlock();
    std::move(h)(ErrorCode{});
}

void WakeSlot::cancel() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!handler_) return;
    Handler h = std::move(*handler_);
    handler_.reset();
    lock.unlock();
    asio::post(executor_, [h = std::move(h)]() mutable { std::move(h)(asio::error::operation_aborted); });
}

}  // namespace transport::rt
