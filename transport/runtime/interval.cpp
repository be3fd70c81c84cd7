#include "transport/runtime/interval.h"

#include <cstdio>
#include <cstdlib>

#include "transport/runtime/runtime.h"

namespace transport::rt {

namespace {
// How far past its deadline a tick may come and still count as on time.
constexpr Interval::Clock::duration kLateness = std::chrono::milliseconds(5);
}  // namespace

Interval::Interval(asio::any_io_executor executor, Clock::duration period)
    : timer_(std::move(executor)), period_(period) {}

Task<void> Interval::tick() {
    if (next_) {
        timer_.expires_at(*next_);
        co_await timer_.async_wait(asio::use_awaitable);
    }
    // On time, the next deadline follows this one (no drift); late, it
    // follows the moment of delivery.
    Clock::time_point now = Clock::now();
    Clock::time_point base = next_ && now - *next_ <= kLateness ? *next_ : now;
    next_ = base + period_;
}

TickerFactory Interval::every(Clock::duration period) {
    return [period]() -> std::unique_ptr<Ticker> {
        Runtime* rt = Runtime::current();
        if (!rt) {
            std::fputs("interval made outside the transport runtime\n", stderr);
            std::abort();
        }
        return std::make_unique<Interval>(rt->executor(), period);
    };
}

}  // namespace transport::rt
