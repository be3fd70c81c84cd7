#include "video/compositor/program_encode_worker.h"

#include <pthread.h>

#include <algorithm>

namespace video {

ProgramEncodeWorker::ProgramEncodeWorker(std::size_t depth)
    : depth_(std::max<std::size_t>(depth, 1)), thread_([this] { run(); }) {}

ProgramEncodeWorker::~ProgramEncodeWorker() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ProgramEncodeWorker::submit(std::function<void()> job) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return jobs_.size() + (running_ ? 1 : 0) < depth_; });
    jobs_.push_back(std::move(job));
    guard.unlock();
    changed_.notify_all();
}

void ProgramEncodeWorker::drain() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return jobs_.empty() && !running_; });
}

void ProgramEncodeWorker::run() {
    pthread_setname_np(pthread_self(), "program-encode");
    std::unique_lock guard(lock_);
    while (true) {
        changed_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and nothing left to run
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        guard.unlock();
        job();
        job = nullptr;  // the frames it held go back before the tick is told
        guard.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace video
