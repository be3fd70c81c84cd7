#include "transport/runtime/interval.h"

#include <gtest/gtest.h>

#include <thread>

#include "transport/runtime/runtime.h"

using transport::rt::Interval;
using transport::rt::Task;
using Clock = std::chrono::steady_clock;

// Only lower bounds are checked: a timer may be late on a loaded machine,
// never early.
TEST(MoqInterval, FirstTickNeedsNoTimer) {
    transport::rt::Runtime rt;
    int ticks = 0;
    rt.block_on([&]() -> Task<void> {
        transport::rt::spawn([](int& n) -> Task<void> {
            auto ticker = Interval::every(std::chrono::hours(1))();
            co_await ticker->tick();
            ++n;
            co_await ticker->tick();
            ++n;
        }(ticks));
        co_return;
    }());
    rt.runUntilIdle();
    EXPECT_EQ(ticks, 1);
    rt.cancelAll();
    rt.runUntilIdle();
    EXPECT_EQ(rt.liveTasks(), 0u);
}

TEST(MoqInterval, LateTicksDoNotBurst) {
    transport::rt::Runtime rt;
    constexpr auto kPeriod = std::chrono::milliseconds(20);
    std::vector<Clock::time_point> delivered;
    rt.block_on([&]() -> Task<void> {
        auto ticker = Interval::every(kPeriod)();
        co_await ticker->tick();
        delivered.push_back(Clock::now());
        co_await ticker->tick();
        delivered.push_back(Clock::now());
        // Three periods late: that tick comes at once, the next one a full
        // period after it rather than straight away to catch up.
        std::this_thread::sleep_for(3 * kPeriod);
        co_await ticker->tick();
        delivered.push_back(Clock::now());
        co_await ticker->tick();
        delivered.push_back(Clock::now());
    }());
    ASSERT_EQ(delivered.size(), 4u);
    EXPECT_GE(delivered[1] - delivered[0], kPeriod);
    EXPECT_GE(delivered[3] - delivered[2], kPeriod);
}
