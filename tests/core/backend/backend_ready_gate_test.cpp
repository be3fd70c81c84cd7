#include <gtest/gtest.h>

#include "core/backend/backend_ready_gate.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace core::backend {
namespace {
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 1500 && !condition(); ++i) std::this_thread::sleep_for(10ms);
    return condition();
}

TEST(BackendReadyGateTest, QueuedWorkRunsOnceInOrderOffTheCallersThreadAfterMarkReady) {
    BackendReadyGate gate;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 70; ++i)
        gate.whenReady([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    EXPECT_FALSE(gate.isReady());
    gate.markReady();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return order.size() == 64;
    }));
    gate.markReady();  // a second opening runs nothing again
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(mutex);
    ASSERT_EQ(order.size(), 64u);
    EXPECT_EQ(order.front(), 6) << "the six oldest were dropped";
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(BackendReadyGateTest, WorkHandedInWhileReadyRunsAtOnceAndResetClosesTheGate) {
    BackendReadyGate gate;
    gate.markReady();
    bool ranInline = false;
    gate.whenReady([&] { ranInline = true; });
    EXPECT_TRUE(ranInline);

    gate.reset();
    EXPECT_FALSE(gate.isReady());
    std::atomic<int> later{0};
    gate.whenReady([&] { later++; });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(later, 0);
    gate.markReady();
    EXPECT_TRUE(eventually([&] { return later == 1; }));
}

}  // namespace
}  // namespace core::backend
