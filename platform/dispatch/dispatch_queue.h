#pragma once
// Dispatch queues: labelled serial queues (work runs one item at a time, in
// submission order), concurrent queues (the process-wide global ones, or
// labelled), and the main queue that the application's event loop drives.
// A DispatchQueue is a cheap handle; queued work keeps its queue alive.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/qos.h"
#include "platform/dispatch/work.h"

namespace platform::dispatch {

namespace detail {
class QueueCore;
}

class DispatchQueue {
public:
    enum class Attribute { serial, concurrent };

    explicit DispatchQueue(std::string label, QoS qos = QoS::unspecified,
                           Attribute attribute = Attribute::serial);

    // The queue the application's event loop drains (see MainQueue).
    static DispatchQueue main();
    // The process-wide concurrent queue of a quality of service.
    static DispatchQueue global(QoS qos = QoS::defaultQoS);

    const std::string& label() const;
    QoS qos() const;

    // Queues the work and returns at once.
    void async(Work work) const;
    // Runs the work on this queue and returns when it has run. On a serial
    // queue the caller's thread runs it once every earlier item has run.
    // Called from work already running on this queue, it runs the work at
    // once instead of deadlocking.
    void sync(Work work) const;
    // sync that hands back the work's result.
    template <class F>
    auto syncResult(F&& f) const -> std::invoke_result_t<F&>;

    void asyncAfter(Duration delay, Work work) const;
    void asyncAfterDeadline(TimePoint deadline, Work work) const;

    // True when the calling code runs as work of this queue.
    bool isCurrent() const;

    friend bool operator==(const DispatchQueue& a, const DispatchQueue& b) { return a.core_ == b.core_; }

private:
    explicit DispatchQueue(std::shared_ptr<detail::QueueCore> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::QueueCore> core_;
    friend class MainQueue;
};

// The label of the queue whose work is running on this thread, or empty.
std::string currentQueueLabel();

template <class F>
auto DispatchQueue::syncResult(F&& f) const -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        sync([&f] { f(); });
    } else {
        std::optional<R> result;
        sync([&] { result.emplace(f()); });
        return std::move(*result);
    }
}

}  // namespace platform::dispatch
