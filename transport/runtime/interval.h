#pragma once
// A periodic tick for the runtime's tasks. The first tick is immediate; a
// tick that comes late is delivered late and the next one is one period after
// it, so a stalled task never catches up in a burst. Tasks take their ticker
// from a factory so tests can step time by hand.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/steady_timer.hpp>

#include "transport/runtime/wake.h"

namespace transport::rt {

class Ticker {
public:
    virtual ~Ticker() = default;
    // Completes at the next tick; cancelled with the task that waits.
    virtual Task<void> tick() = 0;
};

using TickerFactory = std::function<std::unique_ptr<Ticker>()>;

class Interval final : public Ticker {
public:
    using Clock = std::chrono::steady_clock;
    Interval(asio::any_io_executor executor, Clock::duration period);
    Task<void> tick() override;

    // A factory of intervals with `period` on the executor of the task that
    // makes them.
    static TickerFactory every(Clock::duration period);

private:
    asio::steady_timer timer_;
    const Clock::duration period_;
    std::optional<Clock::time_point> next_;  // absent before the first tick
};

}  // namespace transport::rt
