#pragma once
// The transport library's runtime: one Asio io_context driven by one thread.
// Spawning needs the thread-local current runtime (set on the thread that
// drives it); spawned tasks live in a task set that can be cancelled at once.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "transport/runtime/wake.h"

namespace transport::rt {

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::io_context& context() { return ioc_; }
    asio::any_io_executor executor() { return ioc_.get_executor(); }

    // Drives the io_context on a thread of its own until stop().
    void start();
    void stop();

    // Drives the io_context on the calling thread until `task` completes
    // (tests and tools). Exceptions of the task are rethrown.
    template <class T>
    T block_on(Task<T> task);
    // Runs every handler that is ready, then returns (deterministic tests).
    size_t runUntilIdle();

    // Spawns a detached task into the task set, inside the caller's span.
    void spawn(Task<void> task);
    // Cancels every task of the set (they end at their next wait).
    void cancelAll();
    size_t liveTasks() const;

    static Runtime* current();

private:
    class CurrentScope;
    asio::io_context ioc_;
    std::thread thread_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    mutable std::mutex tasksMutex_;  // guards tasks_ and nextTaskId_
    std::map<uint64_t, std::shared_ptr<asio::cancellation_signal>> tasks_;
    uint64_t nextTaskId_ = 0;
};

// Spawns on the current thread's runtime; fatal outside of one.
void spawn(Task<void> task);

class Runtime::CurrentScope {
public:
    explicit CurrentScope(Runtime* rt);
    ~CurrentScope();

private:
    Runtime* previous_;
};

template <class T>
T Runtime::block_on(Task<T> task) {
    CurrentScope scope(this);
    std::exception_ptr error;
    std::optional<T> result;
    bool done = false;
    asio::co_spawn(ioc_, std::move(task), [&](std::exception_ptr e, T v) {
        error = e;
        if (!e) result.emplace(std::move(v));
        done = true;
    });
    ioc_.restart();
    auto guard = asio::make_work_guard(ioc_);
    while (!done) ioc_.run_one();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

template <>
void Runtime::block_on<void>(Task<void> task);

}  // namespace transport::rt
