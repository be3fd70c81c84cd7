#include "transport/runtime/runtime.h"

#include <cstdio>
#include <cstdlib>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/system/system_error.hpp>

namespace transport::rt {
namespace {
thread_local Runtime* tCurrent = nullptr;

Task<void> withSpan(Task<void> task, SpanRef span) {
    setCurrentSpan(span);
    co_await std::move(task);
}
}  // namespace

Runtime::CurrentScope::CurrentScope(Runtime* rt) : previous_(tCurrent) { tCurrent = rt; }
Runtime::CurrentScope::~CurrentScope() { tCurrent = previous_; }

Runtime::Runtime() = default;

Runtime::~Runtime() {
    stop();
    cancelAll();
    // Let cancelled tasks unwind before the context goes.
    CurrentScope scope(this);
    ioc_.restart();
    ioc_.poll();
}

Runtime* Runtime::current() { return tCurrent; }

void Runtime::start() {
    if (thread_.joinable()) return;
    work_.emplace(ioc_.get_executor());
    ioc_.restart();
    thread_ = std::thread([this] {
        CurrentScope scope(this);
        ioc_.run();
    });
}

void Runtime::stop() {
    if (!thread_.joinable()) return;
    work_.reset();
    ioc_.stop();
    thread_.join();
}

template <>
void Runtime::block_on<void>(Task<void> task) {
    CurrentScope scope(this);
    std::exception_ptr error;
    bool done = false;
    asio::co_spawn(ioc_, std::move(task), [&](std::exception_ptr e) {
        error = e;
        done = true;
    });
    ioc_.restart();
    auto guard = asio::make_work_guard(ioc_);
    while (!done) ioc_.run_one();
    if (error) std::rethrow_exception(error);
}

size_t Runtime::runUntilIdle() {
    CurrentScope scope(this);
    size_t total = 0;
    ioc_.restart();
    while (size_t n = ioc_.poll()) {
        total += n;
        ioc_.restart();
    }
    return total;
}

void Runtime::spawn(Task<void> task) {
    auto signal = std::make_shared<asio::cancellation_signal>();
    uint64_t id;
    {
        std::lock_guard<std::mutex> lock(tasksMutex_);
        id = nextTaskId_++;
        tasks_.emplace(id, signal);
    }
    asio::co_spawn(ioc_, withSpan(std::move(task), currentSpan()),
                   asio::bind_cancellation_slot(signal->slot(), [this, id](std::exception_ptr e) {
                       {
                           std::lock_guard<std::mutex> lock(tasksMutex_);
                           tasks_.erase(id);
                       }
                       if (!e) return;
                       try {
                           std::rethrow_exception(e);
                       } catch (const boost::system::system_error& se) {
                           if (se.code() == asio::error::operation_aborted) return;
                           FC_MOQ_LOG(spdlog::level::err, "transport::rt", "task failed: {}", se.what());
                       } catch (const std::exception& ex) {
                           FC_MOQ_LOG(spdlog::level::err, "transport::rt", "task failed: {}", ex.what());
                       }
                   }));
}

void Runtime::cancelAll() {
    std::map<uint64_t, std::shared_ptr<asio::cancellation_signal>> tasks;
    {
        std::lock_guard<std::mutex> lock(tasksMutex_);
        tasks = tasks_;
    }
    auto emitAll = [tasks] {
        for (auto& [id, sig] : tasks) sig->emit(asio::cancellation_type::terminal);
    };
    if (tCurrent == this) {
        emitAll();
    } else {
        asio::post(ioc_, emitAll);
    }
}

size_t Runtime::liveTasks() const {
    std::lock_guard<std::mutex> lock(tasksMutex_);
    return tasks_.size();
}

void spawn(Task<void> task) {
    Runtime* rt = Runtime::current();
    if (!rt) {
        std::fputs("spawn called outside the transport runtime\n", stderr);
        std::abort();
    }
    rt->spawn(std::move(task));
}

}  // namespace transport::rt
