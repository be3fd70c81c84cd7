#include "transport/rez-adu/model/frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rez_adu::model::frame {

namespace {
constexpr uint64_t kFirstBlock = 64 * 1024;
}

FrameProducer Frame::produce() const { return FrameProducer::make(size); }

FrameBuf::FrameBuf(uint64_t declared) : capacity_(std::min(declared, kMaxFrameBuffer)) {}

SharedBytes FrameBuf::view(uint64_t from) const {
    uint64_t end = written();
    std::lock_guard<std::mutex> lock(storage_);
    if (end <= from) return {};
    return SharedBytes(std::shared_ptr<const void>(block_, block_.get()), block_.get() + from, end - from);
}

std::span<uint8_t> FrameBuf::spare(uint64_t want) {
    uint64_t w = written();
    std::lock_guard<std::mutex> lock(storage_);
    uint64_t need = std::min(capacity_, w + std::max<uint64_t>(want, 1));
    if (blockSize_ < need) {
        uint64_t size = std::min(capacity_, std::max({need, blockSize_ * 2, std::min(capacity_, kFirstBlock)}));
        auto fresh = std::make_shared_for_overwrite<uint8_t[]>(size);
        if (w) std::memcpy(fresh.get(), block_.get(), w);
        block_ = std::move(fresh);
        blockSize_ = size;
    }
    return {block_.get() + w, static_cast<size_t>(blockSize_ - w)};
}

size_t FrameBuf::allocated() const {
    std::lock_guard<std::mutex> lock(storage_);
    return blockSize_;
}

FrameProducer FrameProducer::make(uint64_t size) {
    FrameProducer p;
    p.cell_ = zazudezu::Producer<FrameState>::make();
    p.buf_ = std::make_shared<FrameBuf>(size);
    p.size_ = size;
    return p;
}

FrameProducer FrameProducer::clone() const {
    FrameProducer p;
    p.cell_ = cell_.clone();
    p.buf_ = buf_;
    p.size_ = size_;
    return p;
}

FrameConsumer FrameProducer::consume() const {
    FrameConsumer c;
    c.cell_ = cell_.consume();
    c.buf_ = buf_;
    c.size_ = size_;
    return c;
}

Status FrameProducer::write(SharedBytes bytes) {
    std::lock_guard<std::mutex> writer(buf_->writerMutex());
    if (remaining_mut() < bytes.size()) return Err{Error(Error::Kind::WrongSize)};
    {
        auto r = cell_.read();
        if (r->error) return Err{*r->error};
    }
    while (!bytes.empty()) {
        auto room = buf_->spare(bytes.size());
        size_t n = std::min(room.size(), bytes.size());
        std::memcpy(room.data(), bytes.data(), n);
        bytes.advance(n);
        commit(n);
    }
    return {};
}

std::span<uint8_t> FrameProducer::chunk_mut() {
    if (remaining_mut() == 0) return {};
    return buf_->spare(remaining_mut());
}

void FrameProducer::advance_mut(uint64_t count) {
    std::lock_guard<std::mutex> writer(buf_->writerMutex());
    commit(count);
}

void FrameProducer::commit(uint64_t count) {
    uint64_t prev = buf_->written();
    uint64_t next = prev + count;
    if (next > buf_->capacity()) {
        std::fprintf(stderr, "advance_mut past frame.size: prev=%llu cnt=%llu cap=%llu\n",
                     static_cast<unsigned long long>(prev), static_cast<unsigned long long>(count),
                     static_cast<unsigned long long>(buf_->capacity()));
        std::abort();
    }
    buf_->publish(next);
    auto m = cell_.write();
    if (m.closed()) return;
    // Partial writes wake nobody; completion does.
    if (next == buf_->capacity()) m->finished = true;
}

Status FrameProducer::finish() {
    if (buf_->written() != buf_->capacity()) return Err{Error(Error::Kind::WrongSize)};
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    m->finished = true;
    return {};
}

Status FrameProducer::abort(Error err) {
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    m->error = std::move(err);
    m.close();
    return {};
}

Status FrameProducer::bail_if_aborted() const {
    auto r = cell_.read();
    if (r->error) return Err{*r->error};
    return {};
}

Task<void> FrameProducer::closed() const {
    co_await transport::rt::pollUntilReady([this](const Waiter& w) { return cell_.poll_closed(w); });
}

FrameConsumer FrameConsumer::clone() const {
    FrameConsumer c;
    c.cell_ = cell_.clone();
    c.buf_ = buf_;
    c.size_ = size_;
    return c;
}

Poll<Res<std::optional<SharedBytes>>> FrameConsumer::poll_read_chunk(const Waiter& w) {
    using R = Res<std::optional<SharedBytes>>;
    return finishPoll(cell_.poll(w, [this](const FrameState& s) -> std::optional<R> {
        uint64_t written = buf_->written();
        if (written > position_) {
            SharedBytes chunk = buf_->view(position_);
            position_ += chunk.size();
            return R(std::optional<SharedBytes>(std::move(chunk)));
        }
        if (s.finished) return R(std::optional<SharedBytes>());
        if (s.error) return R(Err{*s.error});
        return std::nullopt;
    }));
}

Poll<Res<std::vector<SharedBytes>>> FrameConsumer::poll_read_chunks(const Waiter& w) {
    auto r = poll_read_chunk(w);
    if (!r) return std::nullopt;
    if (!r->ok()) return Res<std::vector<SharedBytes>>(Err{r->error()});
    std::vector<SharedBytes> out;
    if (r->value()) out.push_back(std::move(*r->value()));
    return Res<std::vector<SharedBytes>>(std::move(out));
}

Poll<Res<SharedBytes>> FrameConsumer::poll_read_all(const Waiter& w) {
    using R = Res<SharedBytes>;
    return finishPoll(cell_.poll(w, [this](const FrameState& s) -> std::optional<R> {
        if (s.finished) {
            SharedBytes rest = buf_->view(position_);
            position_ = buf_->capacity();
            return R(std::move(rest));
        }
        if (s.error) return R(Err{*s.error});
        return std::nullopt;
    }));
}

Poll<Res<std::vector<SharedBytes>>> FrameConsumer::poll_read_all_chunks(const Waiter& w) {
    auto r = poll_read_all(w);
    if (!r) return std::nullopt;
    if (!r->ok()) return Res<std::vector<SharedBytes>>(Err{r->error()});
    std::vector<SharedBytes> out;
    if (!r->value().empty()) out.push_back(std::move(r->value()));
    return Res<std::vector<SharedBytes>>(std::move(out));
}

Task<Res<std::optional<SharedBytes>>> FrameConsumer::read_chunk() {
    co_return co_await transport::rt::pollUntilReady([this](const Waiter& w) { return poll_read_chunk(w); });
}

Task<Res<SharedBytes>> FrameConsumer::read_all() {
    co_return co_await transport::rt::pollUntilReady([this](const Waiter& w) { return poll_read_all(w); });
}

}  // namespace rez_adu::model::frame
