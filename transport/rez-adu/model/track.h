#pragma once
// A track: a named, prioritised sequence of groups. Groups live five seconds
// after they are made, except the newest.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "transport/rez-adu/model/group.h"

namespace rez_adu::model::track {

using group::GroupConsumer;
using group::GroupProducer;
using transport::bytes::SharedBytes;

using Clock = std::chrono::steady_clock;
// The runtime's monotonic clock; tests inject their own.
using NowFn = std::function<Clock::time_point()>;
constexpr Clock::duration kGroupLifetime = std::chrono::seconds(5);

class TrackProducer;

struct Track {
    std::string name;
    uint8_t priority = 0;
    TrackProducer produce() const;
    bool operator==(const Track&) const = default;
};

struct GroupEntry {
    GroupProducer group;
    uint64_t sequence = 0;
    std::optional<Clock::time_point> created;  // absent once released
};

struct TrackState {
    std::optional<uint64_t> latest;
    std::optional<uint64_t> final_sequence;
    std::deque<GroupEntry> groups;
    std::optional<Error> error;
    std::unordered_set<uint64_t> sequences;
    uint64_t offset = 0;
    NowFn now;
    // The last writer went: a track that was not ended lets its groups go.
    std::deque<GroupEntry> onLastProducer();
};

class TrackConsumer;
class TrackWeak;

class TrackProducer {
public:
    static TrackProducer make(Track info, NowFn now = {});
    TrackProducer() = default;
    TrackProducer(TrackProducer&&) noexcept = default;
    TrackProducer& operator=(TrackProducer&&) noexcept = default;
    explicit operator bool() const { return static_cast<bool>(cell_); }

    const std::string& name() const { return name_; }
    uint8_t priority() const { return priority_; }
    TrackProducer clone() const;
    TrackConsumer consume() const;
    TrackWeak weak() const;
    bool is_closed() const { return cell_.is_closed(); }
    bool sameTrack(const TrackProducer& o) const { return cell_.sameCell(o.cell_); }

    Res<GroupProducer> append_group();
    Res<GroupProducer> create_group(group::Group g);
    Status write_frame(SharedBytes bytes);
    Status finish();
    Status finish_at(uint64_t sequence);
    Status abort(Error err);
    Task<Error> closed() const;
    Task<Status> unused() const;
    Task<Status> used() const;

private:
    friend class TrackWeak;
    zazudezu::Producer<TrackState> cell_;
    std::string name_;
    uint8_t priority_ = 0;
};

class TrackWeak {
public:
    TrackWeak() = default;
    TrackWeak(TrackWeak&&) noexcept = default;
    TrackWeak& operator=(TrackWeak&&) noexcept = default;
    TrackWeak clone() const;
    const std::string& name() const { return name_; }
    uint8_t priority() const { return priority_; }
    TrackConsumer consume() const;
    bool is_closed() const { return cell_.is_closed(); }
    bool sameTrack(const TrackWeak& o) const { return cell_.sameCell(o.cell_); }
    Poll<zazudezu::UseResult> poll_unused(const Waiter& w) const { return cell_.poll_unused(w); }
    Task<void> unused() const;

private:
    friend class TrackProducer;
    friend class TrackConsumer;
    zazudezu::Weak<TrackState> cell_;
    std::string name_;
    uint8_t priority_ = 0;
};

class TrackConsumer {
public:
    TrackConsumer() = default;
    TrackConsumer(TrackConsumer&&) noexcept = default;
    TrackConsumer& operator=(TrackConsumer&&) noexcept = default;
    const std::string& name() const { return name_; }
    uint8_t priority() const { return priority_; }
    TrackConsumer clone() const;
    TrackWeak weak() const;
    bool sameTrack(const TrackConsumer& o) const { return cell_.sameCell(o.cell_); }

    // A group consumer, or nothing at the end of the track.
    Poll<Res<std::optional<GroupConsumer>>> poll_recv_group(const Waiter& w);
    Poll<Res<std::optional<GroupConsumer>>> poll_next_group(const Waiter& w);
    Poll<Res<std::optional<SharedBytes>>> poll_read_frame(const Waiter& w);
    Poll<Res<std::optional<GroupConsumer>>> poll_get_group(const Waiter& w, uint64_t sequence) const;
    Poll<Status> poll_closed(const Waiter& w) const;
    Poll<Res<uint64_t>> poll_finished(const Waiter& w) const;
    std::optional<uint64_t> latest() const;

    Task<Res<std::optional<GroupConsumer>>> recv_group();
    Task<Res<std::optional<GroupConsumer>>> next_group();
    Task<Res<std::optional<SharedBytes>>> read_frame();
    Task<Status> closed() const;

private:
    friend class TrackProducer;
    friend class TrackWeak;
    zazudezu::Consumer<TrackState> cell_;
    std::string name_;
    uint8_t priority_ = 0;
    uint64_t index_ = 0;
    uint64_t start_ = 0;
    uint64_t next_ = 0;
};

}  // namespace rez_adu::model::track
