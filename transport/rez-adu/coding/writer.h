#pragma once
// The writer of one send stream: every message is encoded whole into a
// reused buffer with the session's version before any byte is handed to the
// transport, so a message that cannot be encoded never reaches the wire.
// Dropping a writer that still holds its stream resets it with code 0, unless
// the stream was finished: a finished stream's tail must reach the peer.
#include <cstdint>
#include <memory>

#include "transport/rez-adu/coding/encode.h"
#include "transport/rez-adu/coding/reader.h"
#include "transport/rez-adu/coding/streams.h"

namespace rez_adu::coding::writer {

using encode::Encode;
using transport::bytes::BytesBuilder;

class Writer {
public:
    Writer(std::unique_ptr<SendStream> stream, CodingVersion version) : stream_(std::move(stream)), version_(version) {}
    Writer(Writer&&) noexcept = default;
    Writer& operator=(Writer&& o) noexcept;
    ~Writer();

    // The same stream and buffer under `v`; `w` is left without a stream.
    static Writer with_version(Writer&& w, CodingVersion v);
    const CodingVersion& version() const { return version_; }
    bool hasStream() const { return stream_ != nullptr; }

    template <class M>
    Task<Status> encode(const M& message);
    // The message type's identifier as an integer, then the message.
    template <class M>
    Task<Status> encode_message(const M& message);
    // One transport write from the front of `bytes`; what was taken is removed.
    Task<Status> write(SharedBytes& bytes);
    Task<Status> write_all(SharedBytes bytes);
    Status finish();
    void abort(const Error& err);
    Task<Status> closed();
    void set_priority(uint8_t priority);

private:
    Task<Status> flush();
    std::unique_ptr<SendStream> stream_;
    BytesBuilder buffer_;
    CodingVersion version_;
    bool finished_ = false;
};

template <class M>
Task<Status> Writer::encode(const M& message) {
    // Bytes of an abandoned write are dropped with the rest of the buffer.
    buffer_.clear();
    if (auto r = Encode<M>::encode(message, buffer_, version_); !r) {
        buffer_.clear();
        co_return Status(Err{Error(r.error())});
    }
    co_return co_await flush();
}

template <class M>
Task<Status> Writer::encode_message(const M& message) {
    if (auto r = co_await encode(static_cast<uint64_t>(M::ID)); !r) co_return r;
    co_return co_await encode(message);
}

// A bidirectional stream: a writer and a reader with the same version.
class Stream {
public:
    Stream(Writer w, reader::Reader r) : writer(std::move(w)), reader(std::move(r)) {}
    static Task<Res<Stream>> open(TransportSession& session, CodingVersion version);
    static Task<Res<Stream>> accept(TransportSession& session, CodingVersion version);
    static Stream with_version(Stream&& s, CodingVersion v);

    Writer writer;
    reader::Reader reader;
};

}  // namespace rez_adu::coding::writer
