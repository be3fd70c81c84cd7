#pragma once
// A broadcast: tracks published together. The producer creates, inserts and
// removes tracks; dynamic handlers serve tracks on request; consumers
// subscribe by name.
#include <string>
#include <unordered_map>
#include <vector>

#include "transport/rez-adu/model/origin_id.h"
#include "transport/rez-adu/model/track.h"

namespace rez_adu::model::broadcast {

using origin::OriginList;
using track::Track;
using track::TrackConsumer;
using track::TrackProducer;
using track::TrackWeak;

class BroadcastProducer;

struct Broadcast {
    OriginList hops;
    BroadcastProducer produce() const;
};

struct BroadcastState {
    std::unordered_map<std::string, TrackWeak> tracks;
    std::vector<TrackProducer> requests;  // a stack: newest request first
    size_t dynamic = 0;
    std::optional<Error> error;
    // The last producer-side handle went: tracks leave, requests are cancelled.
    struct Released {
        std::unordered_map<std::string, TrackWeak> tracks;
        std::vector<TrackProducer> requests;
    };
    Released onLastProducer();
};

class BroadcastConsumer;
class BroadcastDynamic;

class BroadcastProducer {
public:
    static BroadcastProducer make(Broadcast info);
    BroadcastProducer() = default;
    BroadcastProducer(BroadcastProducer&&) noexcept = default;
    BroadcastProducer& operator=(BroadcastProducer&&) noexcept = default;

    const OriginList& hops() const { return hops_; }
    BroadcastDynamic dynamic() const;
    BroadcastConsumer consume() const;
    Res<TrackProducer> create_track(Track t);
    Status insert_track(TrackConsumer t);
    Status remove_track(const std::string& name);
    Res<TrackProducer> unique_track_priority(const std::string& suffix, uint8_t priority);
    Res<TrackProducer> unique_track(const std::string& suffix) { return unique_track_priority(suffix, 0); }
    Status abort(Error err);

private:
    friend class BroadcastDynamic;
    OriginList hops_;
    zazudezu::Producer<BroadcastState> cell_;
};

class BroadcastDynamic {
public:
    BroadcastDynamic() = default;
    BroadcastDynamic(BroadcastDynamic&&) noexcept = default;
    BroadcastDynamic& operator=(BroadcastDynamic&& o) noexcept;
    ~BroadcastDynamic();
    BroadcastDynamic clone() const;
    BroadcastConsumer consume() const;

    Poll<Res<TrackProducer>> poll_requested_track(const Waiter& w);
    Task<Res<TrackProducer>> requested_track();
    Status abort(Error err);
    Task<Error> closed() const;

private:
    friend class BroadcastProducer;
    void release();
    OriginList hops_;
    zazudezu::Producer<BroadcastState> cell_;
};

class BroadcastConsumer {
public:
    BroadcastConsumer() = default;
    BroadcastConsumer(BroadcastConsumer&&) noexcept = default;
    BroadcastConsumer& operator=(BroadcastConsumer&&) noexcept = default;
    BroadcastConsumer clone() const;

    const OriginList& hops() const { return hops_; }
    // Must run on the transport runtime: a request spawns its clean-up task.
    Res<TrackConsumer> subscribe_track(const Track& t) const;
    Poll<zazudezu::UseResult> poll_closed(const Waiter& w) const { return cell_.poll_closed(w); }
    Task<Error> closed() const;
    bool is_closed() const { return cell_.is_closed(); }
    bool is_clone(const BroadcastConsumer& o) const { return cell_.sameCell(o.cell_); }

private:
    friend class BroadcastProducer;
    friend class BroadcastDynamic;
    OriginList hops_;
    zazudezu::Consumer<BroadcastState> cell_;
};

}  // namespace rez_adu::model::broadcast
