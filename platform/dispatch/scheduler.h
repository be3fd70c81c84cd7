#pragma once
// The one thread that waits for deadlines. A due entry's fire function only
// hands work to a queue, so it stays short; everything else runs on queues.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/work.h"

namespace platform::dispatch::detail {

class Scheduler {
public:
    static Scheduler& shared();

    using EntryId = std::uint64_t;
    EntryId schedule(TimePoint deadline, Work fire);
    // True when the entry had not fired yet and now never will.
    bool cancel(EntryId id);

    TimePoint now();
    void useManualTime();
    void advance(Duration by);
    bool isManualTime();
    void useRealTime();

private:
    Scheduler();
    void run();
    // Fires every entry due at `when`, one at a time, without the lock held.
    void fireDue(std::unique_lock<std::mutex>& lock, TimePoint when);

    std::mutex mutex_;  // guards entries_, byId_, manual_, manualNow_
    std::condition_variable wake_;
    std::multimap<TimePoint, std::pair<EntryId, Work>> entries_;
    std::map<EntryId, TimePoint> byId_;
    EntryId nextId_ = 1;
    bool manual_ = false;
    TimePoint manualNow_{};
    std::thread thread_;
};

}  // namespace platform::dispatch::detail
