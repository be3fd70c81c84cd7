#pragma once
// A group: an ordered run of frames with a bounded window of recent frames.
#include <cstdint>
#include <deque>
#include <vector>

#include "transport/rez-adu/model/frame.h"

namespace rez_adu::model::group {

using frame::FrameConsumer;
using frame::FrameProducer;
using transport::bytes::SharedBytes;

constexpr uint64_t kMaxFrameSize = 67108864;   // largest frame a group makes
constexpr uint64_t kMaxFrames = 1024;          // most frames a group holds
constexpr uint64_t kMaxHeldBytes = 33554432;   // most declared bytes it holds

class GroupProducer;

struct Group {
    uint64_t sequence = 0;
    GroupProducer produce() const;
};

struct GroupState {
    std::deque<FrameProducer> frames;
    uint64_t offset = 0;
    uint64_t total_size = 0;
    bool finished = false;
    std::optional<Error> error;
    // The writer's last handle went: an unfinished group lets its frames go.
    std::deque<FrameProducer> onLastProducer();
};

class GroupConsumer;

class GroupProducer {
public:
    static GroupProducer make(uint64_t sequence);
    GroupProducer() = default;
    GroupProducer(GroupProducer&&) noexcept = default;
    GroupProducer& operator=(GroupProducer&&) noexcept = default;
    explicit operator bool() const { return static_cast<bool>(cell_); }

    GroupProducer clone() const;
    GroupConsumer consume() const;
    uint64_t sequence() const { return sequence_; }

    Res<FrameProducer> create_frame(uint64_t size);
    Status append_frame(FrameProducer frame);
    Status write_frame(SharedBytes bytes);
    uint64_t frame_count() const;
    Status finish();
    Status abort(Error err);
    Task<Error> closed() const;
    bool is_closed() const { return cell_.is_closed(); }

private:
    zazudezu::Producer<GroupState> cell_;
    uint64_t sequence_ = 0;
};

class GroupConsumer {
public:
    GroupConsumer() = default;
    GroupConsumer(GroupConsumer&&) noexcept = default;
    GroupConsumer& operator=(GroupConsumer&&) noexcept = default;
    uint64_t sequence() const { return sequence_; }
    uint64_t index() const { return index_; }

    // A frame consumer, or nothing at the end of the group.
    Poll<Res<std::optional<FrameConsumer>>> poll_get_frame(const Waiter& w, uint64_t n) const;
    Poll<Res<std::optional<FrameConsumer>>> poll_next_frame(const Waiter& w);
    Poll<Res<std::optional<SharedBytes>>> poll_read_frame(const Waiter& w);
    Poll<Res<std::optional<std::vector<SharedBytes>>>> poll_read_frame_chunks(const Waiter& w);
    Poll<Res<uint64_t>> poll_finished(const Waiter& w) const;
    Task<Res<std::optional<FrameConsumer>>> next_frame();
    Task<Res<std::optional<SharedBytes>>> read_frame();
    Task<Res<uint64_t>> finished() const;

private:
    friend class GroupProducer;
    template <class Out, class ReadFn>
    Poll<Res<std::optional<Out>>> readCurrent(const Waiter& w, ReadFn read);
    zazudezu::Consumer<GroupState> cell_;
    uint64_t sequence_ = 0;
    uint64_t index_ = 0;
    std::optional<FrameConsumer> current_;
};

}  // namespace rez_adu::model::group
