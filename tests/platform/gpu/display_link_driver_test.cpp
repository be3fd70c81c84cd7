#include "platform/gpu/display_link_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/platform/dispatch/manual_time.h"

using namespace platform::gpu;
using namespace std::chrono_literals;
namespace manual = platform::dispatch::testing;

namespace {

// Waits (without a deadline that a slow machine could miss) for a condition.
template <class F>
bool eventually(F condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

class DisplayLinkDriverTest : public ManualTimeTest {
protected:
    void TearDown() override {
        DisplayLink::setDisplaySleeping(false);
        DisplayLink::setDisplayPresent(true);
        ManualTimeTest::TearDown();
    }
    void drainClockQueue(DisplayLinkDriver& driver) { driver.clockQueue().sync([] {}); }
};

TEST_F(DisplayLinkDriverTest, DisplayTicksThenTimerClockTakesOverWhileTheDisplaySleeps) {
    auto driver = DisplayLinkDriver::create(true);
    ASSERT_TRUE(driver);
    std::atomic<int> ticks{0};
    driver->start([&] { ++ticks; });
    EXPECT_TRUE(eventually([&] { return ticks >= 3; }));  // display refreshes
    EXPECT_FALSE(driver->isOnFallbackClock());

    DisplayLink::setDisplaySleeping(true);
    std::this_thread::sleep_for(50ms);  // let a refresh in flight finish
    manual::advance(200ms);             // the watchdog finds the link silent
    drainClockQueue(*driver);
    EXPECT_TRUE(driver->isOnFallbackClock());
    int before = ticks;
    for (int i = 0; i < 5; ++i) {
        manual::advance(std::chrono::nanoseconds(16'666'667));
        drainClockQueue(*driver);
    }
    EXPECT_GE(ticks - before, 5);

    DisplayLink::setDisplaySleeping(false);
    EXPECT_TRUE(eventually([&] { return !driver->isOnFallbackClock(); }));  // the link is back
    driver->stop();
}

TEST_F(DisplayLinkDriverTest, PausedDriverTicksFromNeitherSource) {
    auto driver = DisplayLinkDriver::create(true);
    std::atomic<int> ticks{0};
    driver->resume();  // never started: nothing
    EXPECT_FALSE(driver->isActive());
    driver->start([&] { ++ticks; });
    driver->pause();
    int at = ticks;
    manual::advance(1s);
    drainClockQueue(*driver);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks, at);
}

TEST_F(DisplayLinkDriverTest, WithoutADisplayOnlyATimeKeepingDriverIsMade) {
    DisplayLink::setDisplayPresent(false);
    EXPECT_EQ(DisplayLinkDriver::create(false), nullptr);
    auto driver = DisplayLinkDriver::create(true);
    ASSERT_TRUE(driver);
    EXPECT_FALSE(driver->hasDisplayLink());
    std::atomic<int> ticks{0};
    driver->start([&] { ++ticks; });
    for (int i = 0; i < 3; ++i) {
        manual::advance(std::chrono::nanoseconds(16'666'667));
        drainClockQueue(*driver);
    }
    EXPECT_EQ(ticks, 3);
}

}  // namespace
