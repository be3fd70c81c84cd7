#pragma once
// A count of outstanding work: wait for it, or be told on a queue when it
// reaches zero.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"

namespace platform::dispatch {

class DispatchGroup {
public:
    DispatchGroup();
    void enter() const;
    void leave() const;
    // Runs the work on the queue as one member of the group.
    void async(const DispatchQueue& queue, Work work) const;
    // True when the group emptied before the time-out.
    bool wait(Duration timeout) const;
    void wait() const;
    // Runs the work on the queue once the group is empty (at once if it is).
    void notify(const DispatchQueue& queue, Work work) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform::dispatch
