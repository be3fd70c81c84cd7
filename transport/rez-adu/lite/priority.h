#pragma once
// The lite publisher's ranking of the groups it is sending: higher track
// priority first, then newer groups. The best 255 items know their exact
// position (0 = most urgent); all others share position 255.
#include <cstdint>
#include <memory>

#include "transport/runtime/watch.h"

namespace rez_adu::lite::priority {

struct QueueState;

class PriorityHandle {
public:
    PriorityHandle(PriorityHandle&&) noexcept = default;
    PriorityHandle& operator=(PriorityHandle&& o) noexcept;
    ~PriorityHandle();

    // The current position; waiting with changed() completes only after a
    // newer position than this one is stored.
    uint8_t current();
    transport::rt::Task<bool> changed() { return position_.changed(); }
    zazudezu::Poll<bool> poll_changed(const zazudezu::Waiter& w) { return position_.poll_changed(w); }
    void set_track(uint8_t priority);
    uint64_t sequence() const { return sequence_; }
    uint8_t priority() const { return priority_; }

private:
    friend class PriorityQueue;
    PriorityHandle(transport::rt::WatchReceiver<uint8_t> position, std::shared_ptr<QueueState> q, uint64_t id,
                   uint64_t sequence, uint8_t priority)
        : position_(std::move(position)), queue_(std::move(q)), id_(id), sequence_(sequence), priority_(priority) {}
    void release();
    transport::rt::WatchReceiver<uint8_t> position_;
    std::shared_ptr<QueueState> queue_;
    uint64_t id_;
    uint64_t sequence_;
    uint8_t priority_;
};

class PriorityQueue {
public:
    static constexpr size_t kTop = 255;
    PriorityQueue();
    PriorityHandle insert(uint64_t sequence, uint8_t priority);

private:
    std::shared_ptr<QueueState> state_;
};

}  // namespace rez_adu::lite::priority
