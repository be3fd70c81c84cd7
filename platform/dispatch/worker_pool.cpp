#include "platform/dispatch/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "platform/diagnostics/diagnostics.h"

namespace platform::dispatch::detail {

namespace {
constexpr auto kIdleExit = std::chrono::seconds(10);
}

WorkerPool& WorkerPool::shared() {
    static auto* instance = new WorkerPool();  // lives for the whole process
    return *instance;
}

WorkerPool::WorkerPool()
    : maxThreads_(std::max(256, static_cast<int>(std::thread::hardware_concurrency()) * 8)) {}

void WorkerPool::submit(Work work) {
    std::unique_lock lock(mutex_);
    pending_.push_back(std::move(work));
    // Idle workers may not have woken for earlier items yet: only work beyond
    // what they will pick up needs a new thread.
    if (static_cast<int>(pending_.size()) <= idle_) {
        available_.notify_one();
        return;
    }
    available_.notify_one();
    if (threads_ < maxThreads_) {
        ++threads_;
        lock.unlock();
        std::thread worker([this] { workerLoop(); });
        pthread_setname_np(worker.native_handle(), "fc.worker");
        worker.detach();
    }
}

void WorkerPool::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (pending_.empty()) {
            ++idle_;
            const bool woke = available_.wait_for(lock, kIdleExit, [this] { return !pending_.empty(); });
            --idle_;
            if (!woke) {
                --threads_;
                return;
            }
        }
        Work work = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        runGuarded(work, "worker");
        lock.lock();
    }
}

void runGuarded(Work& work, const char* label) {
    try {
        work();
    } catch (const std::exception& e) {
        reportDiagnostic(DiagnosticLevel::error,
                         std::string("work on queue ") + label + " threw: " + e.what());
    } catch (...) {
        reportDiagnostic(DiagnosticLevel::error, std::string("work on queue ") + label + " threw");
    }
}

}  // namespace platform::dispatch::detail
