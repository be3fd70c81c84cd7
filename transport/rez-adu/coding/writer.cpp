#include "transport/rez-adu/coding/writer.h"

#include <algorithm>

namespace rez_adu::coding::writer {

Writer& Writer::operator=(Writer&& o) noexcept {
    if (this != &o) {
        if (stream_ && !finished_) stream_->reset(0);
        stream_ = std::move(o.stream_);
        buffer_ = std::move(o.buffer_);
        version_ = o.version_;
        finished_ = o.finished_;
    }
    return *this;
}

Writer::~Writer() {
    if (stream_ && !finished_) stream_->reset(0);
}

Writer Writer::with_version(Writer&& w, CodingVersion v) {
    Writer out(std::move(w.stream_), v);
    out.buffer_ = std::move(w.buffer_);
    out.finished_ = w.finished_;
    return out;
}

Task<Status> Writer::flush() {
    // The encoded bytes are handed out as a view of the buffer's storage,
    // which the buffer reuses once the transport has let go of them.
    SharedBytes pending = buffer_.freeze();
    while (!pending.empty()) {
        auto r = co_await stream_->write(pending);
        if (!r) co_return Status(Err{r.error().toError()});
        pending.advance(std::min(r.value(), pending.size()));
    }
    co_return Status();
}

Task<Status> Writer::write(SharedBytes& bytes) {
    auto r = co_await stream_->write(bytes);
    if (!r) co_return Status(Err{r.error().toError()});
    bytes.advance(std::min(r.value(), bytes.size()));
    co_return Status();
}

Task<Status> Writer::write_all(SharedBytes bytes) {
    while (!bytes.empty()) {
        if (auto r = co_await write(bytes); !r) co_return r;
    }
    co_return Status();
}

Status Writer::finish() {
    auto r = stream_->finish();
    if (!r) return Err{r.error().toError()};
    finished_ = true;
    return {};
}

void Writer::abort(const Error& err) {
    // A finished stream is left to deliver its tail.
    if (stream_ && !finished_) stream_->reset(err.wire_code());
}

Task<Status> Writer::closed() {
    auto r = co_await stream_->closed();
    if (!r) co_return Status(Err{r.error().toError()});
    co_return Status();
}

void Writer::set_priority(uint8_t priority) {
    if (stream_) stream_->set_priority(priority);
}

namespace {
Res<Stream> makeStream(StreamResult<BiStream> r, CodingVersion version) {
    if (!r) return Err{r.error().toError()};
    BiStream bi = std::move(r).value();
    return Stream(Writer(std::move(bi.send), version), reader::Reader(std::move(bi.recv), version));
}
}  // namespace

Task<Res<Stream>> Stream::open(TransportSession& session, CodingVersion version) {
    co_return makeStream(co_await session.open_bi(), version);
}

Task<Res<Stream>> Stream::accept(TransportSession& session, CodingVersion version) {
    co_return makeStream(co_await session.accept_bi(), version);
}

Stream Stream::with_version(Stream&& s, CodingVersion v) {
    return Stream(Writer::with_version(std::move(s.writer), v), std::move(s.reader).with_version(v));
}

}  // namespace rez_adu::coding::writer
