#include "transport/rez-adu/model/track.h"

#include <limits>

namespace rez_adu::model::track {

namespace {
constexpr uint64_t kMaxSeq = std::numeric_limits<uint64_t>::max();

// Releases groups older than their lifetime from the front, keeping the
// newest; released entries behind a young one stay until they reach the front.
void releaseOld(TrackState& s, Clock::time_point now, std::vector<GroupProducer>& released) {
    for (GroupEntry& e : s.groups) {
        if (!e.created) continue;
        if (s.latest && e.sequence == *s.latest) continue;
        Clock::duration age = now > *e.created ? now - *e.created : Clock::duration::zero();
        if (age <= kGroupLifetime) break;
        s.sequences.erase(e.sequence);
        released.push_back(std::move(e.group));
        e.created.reset();
    }
    while (!s.groups.empty() && !s.groups.front().created) {
        s.groups.pop_front();
        s.offset += 1;
    }
}

Clock::time_point nowOf(const TrackState& s) { return s.now ? s.now() : Clock::now(); }
}  // namespace

TrackProducer Track::produce() const { return TrackProducer::make(*this); }

std::deque<GroupEntry> TrackState::onLastProducer() {
    if (final_sequence) return {};
    sequences.clear();
    return std::exchange(groups, {});
}

TrackProducer TrackProducer::make(Track info, NowFn now) {
    TrackProducer p;
    TrackState s;
    s.now = std::move(now);
    p.cell_ = zazudezu::Producer<TrackState>::make(std::move(s));
    p.name_ = std::move(info.name);
    p.priority_ = info.priority;
    return p;
}

TrackProducer TrackProducer::clone() const {
    TrackProducer p;
    p.cell_ = cell_.clone();
    p.name_ = name_;
    p.priority_ = priority_;
    return p;
}

TrackConsumer TrackProducer::consume() const {
    TrackConsumer c;
    c.cell_ = cell_.consume();
    c.name_ = name_;
    c.priority_ = priority_;
    return c;
}

TrackWeak TrackProducer::weak() const {
    TrackWeak w;
    w.cell_ = cell_.weak();
    w.name_ = name_;
    w.priority_ = priority_;
    return w;
}

Res<GroupProducer> TrackProducer::append_group() {
    std::vector<GroupProducer> released;
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    const TrackState& cur = m.read();
    if (cur.latest && *cur.latest == kMaxSeq) return Err{Error(Error::Kind::BoundsExceeded)};
    uint64_t seq = cur.latest ? *cur.latest + 1 : 0;
    if (cur.final_sequence && seq >= *cur.final_sequence) return Err{Error(Error::Kind::Closed)};
    GroupProducer g = GroupProducer::make(seq);
    TrackState& s = m.get();
    Clock::time_point now = nowOf(s);
    s.sequences.insert(seq);
    s.latest = seq;
    s.groups.push_back(GroupEntry{g.clone(), seq, now});
    releaseOld(s, now, released);
    return g;
}

Res<GroupProducer> TrackProducer::create_group(group::Group info) {
    GroupProducer g = GroupProducer::make(info.sequence);
    std::vector<GroupProducer> released;
    auto m = cell_.write();
    auto refuse = [&](Error e) -> Res<GroupProducer> {
        released.push_back(std::move(g));  // the group never becomes visible
        return Err{std::move(e)};
    };
    if (m.closed()) return refuse(closeReason(m.read().error));
    const TrackState& cur = m.read();
    uint64_t seq = info.sequence;
    if (cur.final_sequence && seq >= *cur.final_sequence) return refuse(Error::Kind::Closed);
    if (cur.sequences.count(seq)) return refuse(Error::Kind::Duplicate);
    TrackState& s = m.get();
    Clock::time_point now = nowOf(s);
    s.latest = s.latest ? std::max(*s.latest, seq) : seq;
    s.sequences.insert(seq);
    s.groups.push_back(GroupEntry{g.clone(), seq, now});
    releaseOld(s, now, released);
    return g;
}

Status TrackProducer::write_frame(SharedBytes bytes) {
    auto g = append_group();
    if (!g) return Err{std::move(g).error()};
    if (Status s = g->write_frame(std::move(bytes)); !s) return s;
    return g->finish();
}

Status TrackProducer::finish() {
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    const TrackState& cur = m.read();
    if (cur.final_sequence) return Err{Error(Error::Kind::Closed)};
    if (!cur.latest) {
        m->final_sequence = 0;
        return {};
    }
    if (*cur.latest == kMaxSeq) return Err{Error(Error::Kind::BoundsExceeded)};
    m->final_sequence = *cur.latest + 1;
    return {};
}

Status TrackProducer::finish_at(uint64_t sequence) {
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    const TrackState& cur = m.read();
    if (cur.final_sequence || !cur.latest || *cur.latest != sequence) return Err{Error(Error::Kind::Closed)};
    if (sequence == kMaxSeq) return Err{Error(Error::Kind::BoundsExceeded)};
    m->final_sequence = sequence + 1;
    return {};
}

Status TrackProducer::abort(Error err) {
    std::deque<GroupEntry> released;
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    TrackState& s = m.get();
    s.error = std::move(err);
    released = std::exchange(s.groups, {});
    s.sequences.clear();
    m.close();
    return {};
}

Task<Error> TrackProducer::closed() const {
    co_await transport::rt::pollUntilReady([this](const Waiter& w) { return cell_.poll_closed(w); });
    auto r = cell_.read();
    co_return closeReason(r->error);
}

Task<Status> TrackProducer::unused() const {
    auto r = co_await transport::rt::pollUntilReady([this](const Waiter& w) { return cell_.poll_unused(w); });
    if (r == zazudezu::UseResult::Ready) co_return Status{};
    auto g = cell_.read();
    co_return Status(Err{closeReason(g->error)});
}

Task<Status> TrackProducer::used() const {
    auto r = co_await transport::rt::pollUntilReady([this](const Waiter& w) { return cell_.poll_used(w); });
    if (r == zazudezu::UseResult::Ready) co_return Status{};
    auto g = cell_.read();
    co_return Status(Err{closeReason(g->error)});
}

TrackWeak TrackWeak::clone() const {
    TrackWeak w;
    w.cell_ = cell_.clone();
    w.name_ = name_;
    w.priority_ = priority_;
    return w;
}

TrackConsumer TrackWeak::consume() const {
    TrackConsumer c;
    c.cell_ = cell_.consume();
    c.name_ = name_;
    c.priority_ = priority_;
    return c;
}

Task<void> TrackWeak::unused() const {
    co_await transport::rt::pollUntilReady([this](const Waiter& w) { return cell_.poll_unused(w); });
}

TrackConsumer TrackConsumer::clone() const {
    TrackConsumer c;
    c.cell_ = cell_.clone();
    c.name_ = name_;
    c.priority_ = priority_;
    c.index_ = index_;
    c.start_ = start_;
    c.next_ = next_;
    return c;
}

TrackWeak TrackConsumer::weak() const {
    TrackWeak w;
    w.cell_ = cell_.weak();
    w.name_ = name_;
    w.priority_ = priority_;
    return w;
}

namespace {
using GroupResult = Res<std::optional<GroupConsumer>>;
std::optional<GroupResult> trackEnd(const TrackState& s) {
    if (s.final_sequence) return GroupResult(std::optional<GroupConsumer>());
    if (s.error) return GroupResult(Err{*s.error});
    return std::nullopt;
}
}  // namespace

Poll<Res<std::optional<GroupConsumer>>> TrackConsumer::poll_recv_group(const Waiter& w) {
    return finishPoll(cell_.poll(w, [this](const TrackState& s) -> std::optional<GroupResult> {
        uint64_t skip = index_ > s.offset ? index_ - s.offset : 0;
        for (uint64_t p = skip; p < s.groups.size(); ++p) {
            const GroupEntry& e = s.groups[p];
            if (!e.created || e.sequence < start_) continue;
            index_ = s.offset + p + 1;
            return GroupResult(std::optional<GroupConsumer>(e.group.consume()));
        }
        return trackEnd(s);
    }));
}

Poll<Res<std::optional<GroupConsumer>>> TrackConsumer::poll_next_group(const Waiter& w) {
    for (;;) {
        auto r = poll_recv_group(w);
        if (!r || !r->ok() || !r->value()) return r;
        uint64_t seq = r->value()->sequence();
        if (seq < next_) continue;  // arrived after a later group was given
        next_ = seq == kMaxSeq ? kMaxSeq : seq + 1;
        return r;
    }
}

Poll<Res<std::optional<SharedBytes>>> TrackConsumer::poll_read_frame(const Waiter& w) {
    using R = Res<std::optional<SharedBytes>>;
    return finishPoll(cell_.poll(w, [this, &w](const TrackState& s) -> std::optional<R> {
        uint64_t bound = std::max(start_, next_);
        uint64_t skip = index_ > s.offset ? index_ - s.offset : 0;
        bool pending = false;
        for (uint64_t p = skip; p < s.groups.size(); ++p) {
            const GroupEntry& e = s.groups[p];
            if (!e.created || e.sequence < bound) continue;
            GroupConsumer g = e.group.consume();
            auto f = g.poll_read_frame(w);
            if (!f) {
                pending = true;
                continue;
            }
            if (!f->ok()) return R(Err{f->error()});
            if (!f->value()) continue;  // a complete group without frames
            index_ = s.offset + p + 1;
            next_ = e.sequence == kMaxSeq ? kMaxSeq : e.sequence + 1;
            return R(std::move(f->value()));
        }
        if (pending) return std::nullopt;
        if (s.final_sequence) return R(std::optional<SharedBytes>());
        if (s.error) return R(Err{*s.error});
        return std::nullopt;
    }));
}

Poll<Res<std::optional<GroupConsumer>>> TrackConsumer::poll_get_group(const Waiter& w, uint64_t sequence) const {
    return finishPoll(cell_.poll(w, [sequence](const TrackState& s) -> std::optional<GroupResult> {
        for (const GroupEntry& e : s.groups) {
            if (e.created && e.sequence == sequence) {
                return GroupResult(std::optional<GroupConsumer>(e.group.consume()));
            }
        }
        if (s.final_sequence && sequence >= *s.final_sequence) return GroupResult(std::optional<GroupConsumer>());
        if (s.error) return GroupResult(Err{*s.error});
        return std::nullopt;
    }));
}

Poll<Status> TrackConsumer::poll_closed(const Waiter& w) const {
    auto p = cell_.poll(w, [](const TrackState& s) -> std::optional<Res<bool>> {
        if (s.final_sequence) return Res<bool>(true);
        if (s.error) return Res<bool>(Err{*s.error});
        return std::nullopt;
    });
    auto r = finishPoll(std::move(p));
    if (!r) return std::nullopt;
    if (!r->ok()) return Status(Err{r->error()});
    return Status{};
}

Poll<Res<uint64_t>> TrackConsumer::poll_finished(const Waiter& w) const {
    return finishPoll(cell_.poll(w, [](const TrackState& s) -> std::optional<Res<uint64_t>> {
        if (s.final_sequence) return Res<uint64_t>(*s.final_sequence);
        if (s.error) return Res<uint64_t>(Err{*s.error});
        return std::nullopt;
    }));
}

std::optional<uint64_t> TrackConsumer::latest() const { return cell_.read()->latest; }

Task<Res<std::optional<GroupConsumer>>> TrackConsumer::recv_group() {
    co_return co_await transport::rt::pollUntilReady([this](const Waiter& w) { return poll_recv_group(w); });
}
Task<Res<std::optional<GroupConsumer>>> TrackConsumer::next_group() {
    co_return co_await transport::rt::pollUntilReady([this](const Waiter& w) { return poll_next_group(w); });
}
Task<Res<std::optional<SharedBytes>>> TrackConsumer::read_frame() {
    co_return co_await transport::rt::pollUntilReady([this](const Waiter& w) { return poll_read_frame(w); });
}
Task<Status> TrackConsumer::closed() const {
    co_return co_await transport::rt::pollUntilReady([this](const Waiter& w) { return poll_closed(w); });
}

}  // namespace rez_adu::model::track
