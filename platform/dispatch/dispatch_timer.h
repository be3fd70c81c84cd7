#pragma once
// A repeating timer whose handler runs on a queue. Fires missed while the
// queue was busy are coalesced into one, and cancel() guarantees that no
// handler starts afterwards (one already running finishes).
#include <functional>
#include <memory>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/dispatch_queue.h"

namespace platform::dispatch {

class DispatchTimer {
public:
    DispatchTimer(DispatchQueue queue, std::function<void()> handler);
    ~DispatchTimer();  // cancels
    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;

    // Starts (or restarts) firing: first after `initialDelay`, then every
    // `interval`. An interval of zero fires once.
    void schedule(Duration initialDelay, Duration interval);
    void cancel();
    bool isCancelled() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform::dispatch
