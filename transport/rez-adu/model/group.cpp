#include "transport/rez-adu/model/group.h"

namespace rez_adu::model::group {

GroupProducer Group::produce() const { return GroupProducer::make(sequence); }

std::deque<FrameProducer> GroupState::onLastProducer() {
    if (finished) return {};
    total_size = 0;
    return std::exchange(frames, {});
}

GroupProducer GroupProducer::make(uint64_t sequence) {
    GroupProducer p;
    p.cell_ = zazudezu::Producer<GroupState>::make();
    p.sequence_ = sequence;
    return p;
}

GroupProducer GroupProducer::clone() const {
    GroupProducer p;
    p.cell_ = cell_.clone();
    p.sequence_ = sequence_;
    return p;
}

GroupConsumer GroupProducer::consume() const {
    GroupConsumer c;
    c.cell_ = cell_.consume();
    c.sequence_ = sequence_;
    return c;
}

Res<FrameProducer> GroupProducer::create_frame(uint64_t size) {
    if (size > kMaxFrameSize) return Err{Error(Error::Kind::ProtocolViolation)};
    FrameProducer frame = FrameProducer::make(size);
    Status s = append_frame(frame.clone());
    if (!s) return Err{std::move(s).error()};
    return frame;
}

Status GroupProducer::append_frame(FrameProducer frame) {
    std::vector<FrameProducer> released;  // let go after the lock
    released.push_back(std::move(frame));
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    if (m.read().finished) return Err{Error(Error::Kind::Closed)};
    GroupState& s = m.get();
    s.total_size += released.back().size();
    s.frames.push_back(std::move(released.back()));
    released.pop_back();
    while (!s.frames.empty() && (s.total_size > kMaxHeldBytes || s.frames.size() > kMaxFrames)) {
        s.total_size -= s.frames.front().size();
        released.push_back(std::move(s.frames.front()));
        s.frames.pop_front();
        s.offset += 1;
    }
    return {};
}

Status GroupProducer::write_frame(SharedBytes bytes) {
    auto frame = create_frame(bytes.size());
    if (!frame) return Err{std::move(frame).error()};
    if (Status s = frame->write(std::move(bytes)); !s) return s;
    return frame->finish();
}

uint64_t GroupProducer::frame_count() const {
    auto r = cell_.read();
    return r->offset + r->frames.size();
}

Status GroupProducer::finish() {
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    m->finished = true;
    return {};
}

Status GroupProducer::abort(Error err) {
    std::deque<FrameProducer> released;
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    GroupState& s = m.get();
    s.error = std::move(err);
    released = std::exchange(s.frames, {});
    s.total_size = 0;
    m.close();
    return {};
}

Task<Error> GroupProducer::closed() const {
    co_await transport::rt::pollUntilReady([this](const Waiter& w) { return cell_.poll_closed(w); });
    auto r = cell_.read();
    co_return closeReason(r->error);
}

namespace {
using FrameResult = Res<std::optional<FrameConsumer>>;
// The frame check for frame number n.
std::optional<FrameResult> frameCheck(const GroupState& s, uint64_t n) {
    if (n < s.offset) return FrameResult(Err{Error(Error::Kind::CacheFull)});
    if (n - s.offset < s.frames.size()) {
        return FrameResult(std::optional<FrameConsumer>(s.frames[n - s.offset].consume()));
    }
    if (s.finished) return FrameResult(std::optional<FrameConsumer>());
    if (s.error) return FrameResult(Err{*s.error});
    return std::nullopt;
}
}  // namespace

Poll<Res<std::optional<FrameConsumer>>> GroupConsumer::poll_get_frame(const Waiter& w, uint64_t n) const {
    return finishPoll(cell_.poll(w, [n](const GroupState& s) { return frameCheck(s, n); }));
}

Poll<Res<std::optional<FrameConsumer>>> GroupConsumer::poll_next_frame(const Waiter& w) {
    if (current_) {
        FrameConsumer f = std::move(*current_);
        current_.reset();
        index_ += 1;
        return FrameResult(std::optional<FrameConsumer>(std::move(f)));
    }
    auto r = poll_get_frame(w, index_);
    if (r && r->ok() && r->value()) index_ += 1;
    return r;
}

template <class Out, class ReadFn>
Poll<Res<std::optional<Out>>> GroupConsumer::readCurrent(const Waiter& w, ReadFn read) {
    using R = Res<std::optional<Out>>;
    if (!current_) {
        auto f = poll_get_frame(w, index_);
        if (!f) return std::nullopt;
        if (!f->ok()) return R(Err{f->error()});
        if (!f->value()) return R(std::optional<Out>());
        current_ = std::move(*f->value());
    }
    auto payload = read(*current_, w);
    if (!payload) return std::nullopt;
    current_.reset();
    if (!payload->ok()) return R(Err{payload->error()});
    index_ += 1;
    return R(std::optional<Out>(std::move(payload->value())));
}

Poll<Res<std::optional<SharedBytes>>> GroupConsumer::poll_read_frame(const Waiter& w) {
    return readCurrent<SharedBytes>(w, [](FrameConsumer& f, const Waiter& w2) { return f.poll_read_all(w2); });
}

Poll<Res<std::optional<std::vector<SharedBytes>>>> GroupConsumer::poll_read_frame_chunks(const Waiter& w) {
    return readCurrent<std::vector<SharedBytes>>(
        w, [](FrameConsumer& f, const Waiter& w2) { return f.poll_read_all_chunks(w2); });
}

Poll<Res<uint64_t>> GroupConsumer::poll_finished(const Waiter& w) const {
    using R = Res<uint64_t>;
    return finishPoll(cell_.poll(w, [](const GroupState& s) -> std::optional<R> {
        if (s.finished) return R(s.offset + s.frames.size());
        if (s.error) return R(Err{*s.error});
        return std::nullopt;
    }));
}

Task<Res<std::optional<FrameConsumer>>> GroupConsumer::next_frame() {
    co_return co_await transport::rt::pollUntilReady([this](const Waiter& w) { return poll_next_frame(w); });
}

Task<Res<std::optional<SharedBytes>>> GroupConsumer::read_frame() {
    co_return co_await transport::rt::pollUntilReady([this](const Waiter& w) { return poll_read_frame(w); });
}

Task<Res<uint64_t>> GroupConsumer::finished() const {
    co_return co_await transport::rt::pollUntilReady([this](const Waiter& w) { return poll_finished(w); });
}

}  // namespace rez_adu::model::group
