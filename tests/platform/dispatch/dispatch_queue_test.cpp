#include "platform/dispatch/dispatch_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/diagnostics/diagnostics.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/once.h"
#include "tests/platform/dispatch/manual_time.h"

using namespace platform::dispatch;
using namespace std::chrono_literals;
namespace manual = platform::dispatch::testing;

TEST(SerialQueue, RunsWorkOneAtATimeInSubmissionOrder) {
    DispatchQueue queue("test.serial");
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> overlap{0};
    for (int i = 0; i < 500; ++i) {
        queue.async([&, i] {
            if (running.fetch_add(1) != 0) overlap++;
            order.push_back(i);  // unguarded on purpose: serial work needs no lock
            running.fetch_sub(1);
        });
    }
    queue.sync([] {});
    ASSERT_EQ(order.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(overlap.load(), 0);
}

TEST(SerialQueue, SyncRunsAfterEarlierWorkAndReturnsItsResult) {
    DispatchQueue queue("test.sync");
    std::vector<int> seen;
    queue.async([&] {
        std::this_thread::sleep_for(5ms);
        seen.push_back(1);
    });
    const int result = queue.syncResult([&] {
        seen.push_back(2);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(SerialQueue, SyncFromItsOwnWorkRunsInsteadOfDeadlocking) {
    DispatchQueue queue("test.reentrant");
    bool inner = false;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        queue.sync([&] { inner = true; });
    });
    EXPECT_TRUE(inner);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, ManyBlockedSyncCallersFromWorkersDoNotStarveTheQueue) {
    // Each of these global-queue items blocks in sync on one serial queue;
    // the serial queue must still get a thread to run on.
    DispatchQueue target("test.target");
    const int callers = 200;
    std::latch done(callers);
    std::atomic<int> ran{0};
    for (int i = 0; i < callers; ++i) {
        DispatchQueue::global().async([&] {
            target.sync([&] { ran++; });
            done.count_down();
        });
    }
    done.wait();
    EXPECT_EQ(ran.load(), callers);
}

TEST(SerialQueue, ThrowingWorkIsReportedAndTheQueueGoesOn) {
    static std::atomic<int> reports{0};
    platform::setDiagnosticSink([](platform::DiagnosticLevel, std::string_view) { reports++; });
    DispatchQueue queue("test.throws");
    queue.async([] { throw std::runtime_error("boom"); });
    bool after = false;
    queue.sync([&] { after = true; });
    platform::setDiagnosticSink(nullptr);
    EXPECT_TRUE(after);
    EXPECT_EQ(reports.load(), 1);
}

TEST(GlobalQueue, RunsWorkConcurrently) {
    // Two items that each wait for the other can only finish side by side.
    std::latch both(2);
    std::promise<void> first, second;
    DispatchQueue::global().async([&] {
        both.arrive_and_wait();
        first.set_value();
    });
    DispatchQueue::global(QoS::utility).async([&] {
        both.arrive_and_wait();
        second.set_value();
    });
    EXPECT_EQ(first.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(second.get_future().wait_for(10s), std::future_status::ready);
}

TEST(MainQueue, RunsOnlyWhenDrainedOnTheDrivingThread) {
    MainQueue::adoptCurrentThread();
    std::atomic<bool> ran{false};
    bool onMain = false;
    std::thread([&] {
        DispatchQueue::main().async([&] {
            onMain = isMainThread();
            ran = true;
        });
    }).join();
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(MainQueue::drain(), 1);
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(onMain);
}

TEST(MainQueue, SyncFromAnotherThreadWaitsForThePump) {
    MainQueue::adoptCurrentThread();
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        DispatchQueue::main().sync([] {});
        returned = true;
    });
    EXPECT_TRUE(MainQueue::runUntil([&] { return returned.load(); }, 10s));
    caller.join();
    EXPECT_FALSE(MainQueue::runUntil([] { return false; }, 20ms));
}

TEST(MainQueue, RunReturnsAfterQuit) {
    std::thread([] { DispatchQueue::main().async([] { MainQueue::quit(); }); }).join();
    MainQueue::run();
    SUCCEED();
}

TEST(DispatchGroupTest, NotifiesOnceAllMembersLeft) {
    DispatchGroup group;
    DispatchQueue queue("test.group");
    std::atomic<int> finished{0};
    for (int i = 0; i < 10; ++i) group.async(DispatchQueue::global(), [&] { finished++; });
    std::promise<int> notified;
    group.notify(queue, [&] { notified.set_value(finished.load()); });
    auto seen = notified.get_future();
    ASSERT_EQ(seen.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(seen.get(), 10);
    EXPECT_TRUE(group.wait(0s));
    group.enter();
    EXPECT_FALSE(group.wait(1ms));
    group.leave();
}

TEST(Lazy, MakesOneValueUnderConcurrentFirstUse) {
    std::atomic<int> made{0};
    Lazy<int> value([&] { return ++made; });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { EXPECT_EQ(value.get(), 1); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(made.load(), 1);
}

using DelayedWork = ManualTimeTest;

TEST_F(DelayedWork, RunsWhenItsDeadlineIsReachedInDeadlineOrder) {
    MainQueue::adoptCurrentThread();
    std::vector<int> ran;
    DispatchQueue::main().asyncAfter(2s, [&] { ran.push_back(2); });
    DispatchQueue::main().asyncAfter(1s, [&] { ran.push_back(1); });
    manual::advance(999ms);
    MainQueue::drain();
    EXPECT_TRUE(ran.empty());
    manual::advance(1s + 1ms);
    MainQueue::drain();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}
