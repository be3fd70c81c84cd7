#include "platform/dispatch/dispatch_timer.h"

#include <gtest/gtest.h>

#include "platform/dispatch/main_queue.h"
#include "tests/platform/dispatch/manual_time.h"

using namespace platform::dispatch;
using namespace std::chrono_literals;
namespace manual = platform::dispatch::testing;

class DispatchTimerTest : public ManualTimeTest {
protected:
    void SetUp() override {
        ManualTimeTest::SetUp();
        MainQueue::adoptCurrentThread();
    }
    int fired = 0;
};

TEST_F(DispatchTimerTest, RepeatsAtItsIntervalUntilCancelled) {
    DispatchTimer timer(DispatchQueue::main(), [&] { fired++; });
    timer.schedule(1s, 1s);
    manual::advance(500ms);
    MainQueue::drain();
    EXPECT_EQ(fired, 0);
    for (int i = 0; i < 3; ++i) {
        manual::advance(1s);
        MainQueue::drain();
    }
    EXPECT_EQ(fired, 3);
    timer.cancel();
    manual::advance(5s);
    MainQueue::drain();
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(timer.isCancelled());
}

TEST_F(DispatchTimerTest, FiresMissedWhileTheQueueWasBusyCoalesceIntoOne) {
    DispatchTimer timer(DispatchQueue::main(), [&] { fired++; });
    timer.schedule(1s, 1s);
    for (int i = 0; i < 5; ++i) manual::advance(1s);  // no drain in between
    MainQueue::drain();
    EXPECT_EQ(fired, 1);
}

TEST_F(DispatchTimerTest, CancelBeforeAQueuedFireRunsPreventsIt) {
    DispatchTimer timer(DispatchQueue::main(), [&] { fired++; });
    timer.schedule(1s, 0s);
    manual::advance(1s);  // the fire is queued on main, not yet run
    timer.cancel();
    MainQueue::drain();
    EXPECT_EQ(fired, 0);
}

TEST_F(DispatchTimerTest, RescheduleReplacesThePendingFire) {
    DispatchTimer timer(DispatchQueue::main(), [&] { fired++; });
    timer.schedule(1s, 0s);
    timer.schedule(3s, 0s);
    manual::advance(2s);
    MainQueue::drain();
    EXPECT_EQ(fired, 0);
    manual::advance(1s);
    MainQueue::drain();
    EXPECT_EQ(fired, 1);
}

TEST_F(DispatchTimerTest, DestroyingTheTimerStopsIt) {
    {
        DispatchTimer timer(DispatchQueue::main(), [&] { fired++; });
        timer.schedule(1s, 1s);
    }
    manual::advance(3s);
    MainQueue::drain();
    EXPECT_EQ(fired, 0);
}
