#pragma once
// The program's encode thread: the output tick composes frame N+1 while this
// thread encodes frame N. Jobs run one at a time in the order they were
// submitted; none is dropped. At most `depth` jobs wait or run at once: a
// tick that would go past that waits for room, so a slow encoder holds the
// tick back (and the pacing guard sees it) instead of frames piling up.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace video {

class ProgramEncodeWorker {
public:
    explicit ProgramEncodeWorker(std::size_t depth = 2);
    // Runs every job still queued, then joins the thread.
    ~ProgramEncodeWorker();
    ProgramEncodeWorker(const ProgramEncodeWorker&) = delete;
    ProgramEncodeWorker& operator=(const ProgramEncodeWorker&) = delete;

    // Queues a job; blocks while `depth` jobs are waiting or running.
    void submit(std::function<void()> job);
    // Returns once every job submitted before the call has run.
    void drain();

private:
    void run();

    const std::size_t depth_;
    std::mutex lock_;  // guards jobs_, running_ and stopping_
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: started once the fields above exist
};

}  // namespace video
