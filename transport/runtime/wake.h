#pragma once
// The one waiting primitive of the runtime. A WakeSlot is the waker behind a
// task's Waiters: wake() completes the task's pending wait by posting it to
// the task's executor after unlocking; a wake that comes before the wait is
// kept in the `notified` flag and not lost; cancellation completes the wait
// with operation_aborted.
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "transport/runtime/log.h"
#include "transport/zazudezu/waiter.h"

namespace transport::rt {

namespace asio = boost::asio;
using ErrorCode = boost::system::error_code;
template <class T = void>
using Task = asio::awaitable<T>;

class WakeSlot final : public zazudezu::Waker, public std::enable_shared_from_this<WakeSlot> {
public:
    explicit WakeSlot(asio::any_io_executor executor) : executor_(std::move(executor)) {}
    void wake() override;

    template <class Token>
    auto asyncWait(Token&& token) {
        return asio::async_initiate<Token, void(ErrorCode)>(
            [self = shared_from_this()](auto handler) mutable { self->start(std::move(handler)); }, token);
    }

private:
    using Handler = asio::any_completion_handler<void(ErrorCode)>;
    void start(Handler handler);
    void completeOnRuntime();
    void cancel();

    std::mutex mutex_;  // guards every field below
    bool notified_ = false;
    bool wakePosted_ = false;
    std::optional<Handler> handler_;
    const asio::any_io_executor executor_;  // the waiting task's executor
};

// Polls `poll` (given a fresh Waiter each time) until it gives a value. The
// waiter of a poll is held until the next poll, so its list entry stays live
// exactly as long as the task waits on it.
template <class F>
auto pollUntilReady(F poll) -> Task<typename std::invoke_result_t<F&, const zazudezu::Waiter&>::value_type> {
    auto slot = std::make_shared<WakeSlot>(co_await asio::this_coro::executor);
    SpanRef span = currentSpan();
    for (;;) {
        zazudezu::Waiter waiter(slot);
        auto r = poll(waiter);
        if (r) co_return std::move(*r);
        co_await slot->asyncWait(asio::use_awaitable);
        setCurrentSpan(span);
    }
}

}  // namespace transport::rt
