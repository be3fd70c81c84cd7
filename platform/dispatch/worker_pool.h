#pragma once
// The threads behind every queue. Threads are added while work waits and
// none is idle (blocking work on a global queue must not starve the others),
// up to a cap, and leave after a while without work.
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/dispatch/work.h"

namespace platform::dispatch::detail {

class WorkerPool {
public:
    static WorkerPool& shared();
    void submit(Work work);

private:
    WorkerPool();
    void workerLoop();

    std::mutex mutex_;  // guards pending_, threads_, idle_
    std::condition_variable available_;
    std::deque<Work> pending_;
    int threads_ = 0;
    int idle_ = 0;
    int maxThreads_;
};

// Runs a work item, reporting (not propagating) anything it throws: one bad
// item must not take the queue or the process down on air.
void runGuarded(Work& work, const char* label);

}  // namespace platform::dispatch::detail
