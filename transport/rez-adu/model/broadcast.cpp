#include "transport/rez-adu/model/broadcast.h"

#include "transport/runtime/runtime.h"

namespace rez_adu::model::broadcast {

namespace {
using Cell = zazudezu::Producer<BroadcastState>;

// Aborts each pending request's track with `err`; the handles are released
// by the caller after the lock.
std::vector<TrackProducer> abortRequests(BroadcastState& s, const Error& err) {
    std::vector<TrackProducer> taken = std::exchange(s.requests, {});
    for (TrackProducer& t : taken) (void)t.abort(err);
    return taken;
}

transport::rt::Task<void> requestCleanup(std::string name, TrackWeak track,
                                         zazudezu::Consumer<BroadcastState> broadcast) {
    co_await track.unused();
    auto producer = broadcast.weak().produce();
    if (!producer) co_return;
    std::optional<TrackWeak> released;
    {
        auto m = producer->write();
        if (m.closed()) co_return;
        BroadcastState& s = m.get();
        auto it = s.tracks.find(name);
        if (it != s.tracks.end()) {
            if (it->second.sameTrack(track)) {
                released = std::move(it->second);
                s.tracks.erase(it);
            }
        }
    }
}
}  // namespace

BroadcastProducer Broadcast::produce() const { return BroadcastProducer::make(*this); }

BroadcastState::Released BroadcastState::onLastProducer() {
    Released r;
    r.tracks = std::exchange(tracks, {});
    r.requests = abortRequests(*this, Error(Error::Kind::Cancel));
    return r;
}

BroadcastProducer BroadcastProducer::make(Broadcast info) {
    BroadcastProducer p;
    p.hops_ = std::move(info.hops);
    p.cell_ = Cell::make();
    return p;
}

BroadcastDynamic BroadcastProducer::dynamic() const {
    BroadcastDynamic d;
    d.hops_ = hops_;
    d.cell_ = cell_.clone();
    auto m = d.cell_.write();
    if (!m.closed()) m->dynamic += 1;
    return d;
}

BroadcastConsumer BroadcastProducer::consume() const {
    BroadcastConsumer c;
    c.hops_ = hops_;
    c.cell_ = cell_.consume();
    return c;
}

Res<TrackProducer> BroadcastProducer::create_track(Track t) {
    TrackProducer track = TrackProducer::make(std::move(t));
    std::optional<TrackProducer> released;
    auto m = cell_.write();
    if (m.closed()) {
        released = std::move(track);
        return Err{closeReason(m.read().error)};
    }
    BroadcastState& s = m.get();
    if (s.tracks.count(track.name())) {
        released = std::move(track);
        return Err{Error(Error::Kind::Duplicate)};
    }
    s.tracks.emplace(track.name(), track.weak());
    return track;
}

Status BroadcastProducer::insert_track(TrackConsumer t) {
    TrackConsumer released = std::move(t);  // let go after the lock
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    BroadcastState& s = m.get();
    if (s.tracks.count(released.name())) return Err{Error(Error::Kind::Duplicate)};
    s.tracks.emplace(released.name(), released.weak());
    return {};
}

Status BroadcastProducer::remove_track(const std::string& name) {
    std::optional<TrackWeak> released;
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    BroadcastState& s = m.get();
    auto it = s.tracks.find(name);
    if (it == s.tracks.end()) return Err{Error(Error::Kind::NotFound)};
    released = std::move(it->second);
    s.tracks.erase(it);
    return {};
}

Res<TrackProducer> BroadcastProducer::unique_track_priority(const std::string& suffix, uint8_t priority) {
    std::string name;
    {
        auto r = cell_.read();
        for (uint32_t n = 0;; ++n) {
            name = std::to_string(n) + suffix;
            if (!r->tracks.count(name)) break;
        }
    }
    return create_track(Track{name, priority});
}

Status BroadcastProducer::abort(Error err) {
    std::vector<TrackProducer> requests;
    std::unordered_map<std::string, TrackWeak> tracks;
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    BroadcastState& s = m.get();
    requests = abortRequests(s, err);
    tracks = std::exchange(s.tracks, {});
    s.error = std::move(err);
    m.close();
    return {};
}

BroadcastDynamic& BroadcastDynamic::operator=(BroadcastDynamic&& o) noexcept {
    if (this != &o) {
        release();
        hops_ = std::move(o.hops_);
        cell_ = std::move(o.cell_);
    }
    return *this;
}

BroadcastDynamic::~BroadcastDynamic() { release(); }

void BroadcastDynamic::release() {
    if (!cell_) return;
    std::vector<TrackProducer> requests;
    {
        auto m = cell_.write();
        if (!m.closed()) {
            BroadcastState& s = m.get();
            size_t c = s.dynamic;
            s.dynamic = c ? c - 1 : 0;
            if (c <= 1) requests = abortRequests(s, Error(Error::Kind::Cancel));
        }
    }
    requests.clear();
    cell_.reset();  // the last producer-side handle closes the cell
}

BroadcastDynamic BroadcastDynamic::clone() const {
    BroadcastDynamic d;
    d.hops_ = hops_;
    {
        auto m = cell_.write();
        if (!m.closed()) m->dynamic += 1;
    }
    d.cell_ = cell_.clone();
    return d;
}

BroadcastConsumer BroadcastDynamic::consume() const {
    BroadcastConsumer c;
    c.hops_ = hops_;
    c.cell_ = cell_.consume();
    return c;
}

Poll<Res<TrackProducer>> BroadcastDynamic::poll_requested_track(const Waiter& w) {
    auto m = cell_.write();
    if (m.closed()) return Res<TrackProducer>(Err{closeReason(m.read().error)});
    BroadcastState& s = m.get();
    if (!s.requests.empty()) {
        TrackProducer t = std::move(s.requests.back());
        s.requests.pop_back();
        return Res<TrackProducer>(std::move(t));
    }
    m.parkExcludingSelf(w);
    return std::nullopt;
}

Task<Res<TrackProducer>> BroadcastDynamic::requested_track() {
    co_return co_await transport::rt::pollUntilReady([this](const Waiter& w) { return poll_requested_track(w); });
}

Status BroadcastDynamic::abort(Error err) {
    std::vector<TrackProducer> requests;
    std::unordered_map<std::string, TrackWeak> tracks;
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    BroadcastState& s = m.get();
    requests = abortRequests(s, err);
    tracks = std::exchange(s.tracks, {});
    s.error = std::move(err);
    m.close();
    return {};
}

Task<Error> BroadcastDynamic::closed() const {
    co_await transport::rt::pollUntilReady([this](const Waiter& w) { return cell_.poll_closed(w); });
    auto r = cell_.read();
    co_return closeReason(r->error);
}

BroadcastConsumer BroadcastConsumer::clone() const {
    BroadcastConsumer c;
    c.hops_ = hops_;
    c.cell_ = cell_.clone();
    return c;
}

Res<TrackConsumer> BroadcastConsumer::subscribe_track(const Track& t) const {
    auto producer = cell_.weak().produce();
    if (!producer) {
        auto r = cell_.read();
        return Err{closeReason(r->error)};
    }
    std::optional<TrackWeak> releasedEntry;
    std::optional<TrackProducer> releasedTrack;
    Res<TrackConsumer> result = Err{Error(Error::Kind::NotFound)};
    {
        auto m = producer->write();
        if (m.closed()) return Err{closeReason(m.read().error)};
        const BroadcastState& cur = m.read();
        auto it = cur.tracks.find(t.name);
        if (it != cur.tracks.end()) {
            if (!it->second.is_closed()) return it->second.consume();
            BroadcastState& s = m.get();
            auto found = s.tracks.find(t.name);
            releasedEntry = std::move(found->second);
            s.tracks.erase(found);
        }
        TrackProducer track = TrackProducer::make(t);
        TrackConsumer consumer = track.consume();
        if (m.read().dynamic == 0) {
            releasedTrack = std::move(track);
            // `consumer` goes at the end of this scope, after the lock.
            result = Err{Error(Error::Kind::NotFound)};
        } else {
            BroadcastState& s = m.get();
            s.tracks.insert_or_assign(t.name, track.weak());
            transport::rt::spawn(requestCleanup(t.name, track.weak(), cell_.clone()));
            s.requests.push_back(std::move(track));
            result = std::move(consumer);
        }
        m.release();
    }
    return result;
}

Task<Error> BroadcastConsumer::closed() const {
    co_await transport::rt::pollUntilReady([this](const Waiter& w) { return cell_.poll_closed(w); });
    auto r = cell_.read();
    co_return closeReason(r->error);
}

}  // namespace rez_adu::model::broadcast
