// concurrentPerform: every index runs exactly once, on several threads when
// asked, and the call returns only after the last one.
#include "platform/dispatch/concurrent_perform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"

using namespace platform::dispatch;

TEST(ConcurrentPerform, EveryIndexOnceAndAllDoneOnReturn) {
    for (const auto& [count, threads] : {std::pair{0, 4}, std::pair{1, 4}, std::pair{7, 1}, std::pair{64, 8}}) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        std::mutex lock;
        std::set<std::thread::id> ids;
        concurrentPerform(count, threads, [&](int i) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            runs[static_cast<std::size_t>(i)]++;
            std::lock_guard guard(lock);
            ids.insert(std::this_thread::get_id());
        });
        for (int i = 0; i < count; ++i) EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << count << " #" << i;
        if (threads == 1 && count > 0) {
            EXPECT_EQ(ids, std::set{std::this_thread::get_id()});
        }
        EXPECT_LE(ids.size(), static_cast<std::size_t>(std::max(threads, 1)));
    }
}

TEST(ConcurrentPerform, CompletesFromWorkOnAGlobalQueue) {
    // The caller is itself pool work: it claims what no helper has taken.
    std::atomic<int> sum{0};
    DispatchQueue::global().sync([&] { concurrentPerform(100, 8, [&](int i) { sum += i; }); });
    EXPECT_EQ(sum.load(), 4950);
}
