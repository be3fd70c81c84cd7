// The encode thread behind the output tick: jobs run in order, one at a
// time, none dropped (also when the worker goes away with jobs queued), and
// a producer that runs ahead waits once `depth` jobs are out.
#include "video/compositor/program_encode_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace video {
namespace {

TEST(ProgramEncodeWorker, RunsEveryJobInOrderWithinItsDepth) {
    for (std::size_t depth : {1u, 2u, 4u}) {
        std::mutex lock;
        std::vector<int> ran;
        std::atomic<int> submitted{0}, finished{0}, running{0};
        int mostOut = 0, mostRunning = 0;
        {
            ProgramEncodeWorker worker(depth);
            for (int i = 0; i < 200; ++i) {
                worker.submit([&, i] {
                    const int now = ++running;
                    {
                        std::lock_guard guard(lock);
                        ran.push_back(i);
                        mostRunning = std::max(mostRunning, now);
                        // Submitted but not finished, this job included.
                        mostOut = std::max(mostOut, submitted.load() - finished.load());
                    }
                    --running;
                    ++finished;
                });
                ++submitted;
                if (i == 100) {
                    worker.drain();
                    EXPECT_EQ(finished.load(), 101) << "drain waits for every job before it";
                }
            }
        }  // the destructor runs what is still queued
        ASSERT_EQ(ran.size(), 200u) << "depth " << depth;
        for (int i = 0; i < 200; ++i) EXPECT_EQ(ran[std::size_t(i)], i) << "depth " << depth;
        EXPECT_EQ(mostRunning, 1);
        EXPECT_LE(mostOut, int(depth)) << "depth " << depth;
    }
}

}  // namespace
}  // namespace video
