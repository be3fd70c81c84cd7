#pragma once
// The buffered reader over one receive stream: runs decoders over the bytes
// received so far and reads more when they are not enough. A decode that
// fails leaves the buffer untouched; one that succeeds removes exactly the
// bytes it used. While a value is incomplete the reader buffers at most
// maxBuffered() bytes, so a peer cannot make it hold an unbounded value.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "transport/bytes/bytes.h"
#include "transport/rez-adu/coding/decode.h"
#include "transport/rez-adu/coding/streams.h"

namespace rez_adu::coding::reader {

using decode::DecodeError;
using decode::DecodeResult;
using transport::bytes::BytesBuilder;
using transport::bytes::SharedBytes;

class Reader {
public:
    static constexpr size_t kDefaultMaxBuffered = 1 << 20;

    Reader(std::unique_ptr<RecvStream> stream, CodingVersion version)
        : stream_(std::move(stream)), version_(version) {}
    Reader(Reader&&) noexcept = default;
    Reader& operator=(Reader&&) noexcept = default;

    const CodingVersion& version() const { return version_; }
    // The same stream and buffered bytes under another version.
    Reader with_version(CodingVersion v) && {
        Reader r(std::move(*this));
        r.version_ = v;
        return r;
    }
    size_t buffered() const { return buffer_.size(); }
    size_t maxBuffered() const { return maxBuffered_; }
    void setMaxBuffered(size_t n) { maxBuffered_ = n; }
    RecvStream& stream() { return *stream_; }

    // Runs `f` (Cursor&, const CodingVersion&) -> DecodeResult<R> over the
    // buffered bytes, reading more while it reports Short.
    template <class F>
    auto decode_with(F f, bool peek = false) -> Task<Res<typename std::invoke_result_t<F&, Cursor&, const CodingVersion&>::value_type>>;

    template <class T>
    Task<Res<T>> decode() { return decode_with(&decode::Decode<T>::decode); }
    template <class T>
    Task<Res<T>> decode_peek() { return decode_with(&decode::Decode<T>::decode, true); }
    template <class T>
    Task<Res<std::optional<T>>> decode_maybe();
    template <class F>
    auto decode_maybe_with(F f) -> Task<Res<std::optional<typename std::invoke_result_t<F&, Cursor&, const CodingVersion&>::value_type>>>;

    Task<Res<SharedBytes>> read_exact(size_t n);
    // Bytes placed in `sink`, or nothing at the end of the stream.
    Task<Res<std::optional<size_t>>> read_into(std::span<uint8_t> sink);
    Task<Status> skip(uint64_t n);
    Task<Res<bool>> has_data();
    // Succeeds once the stream ended with nothing buffered.
    Task<Status> closed();
    Task<Res<bool>> read_more();

private:
    std::unique_ptr<RecvStream> stream_;
    BytesBuilder buffer_;
    CodingVersion version_;
    size_t maxBuffered_ = kDefaultMaxBuffered;
};

template <class F>
auto Reader::decode_with(F f, bool peek)
    -> Task<Res<typename std::invoke_result_t<F&, Cursor&, const CodingVersion&>::value_type>> {
    using R = typename std::invoke_result_t<F&, Cursor&, const CodingVersion&>::value_type;
    for (;;) {
        Cursor c(buffer_.span());
        DecodeResult<R> r = f(c, version_);
        if (r) {
            if (!peek) buffer_.advance(c.pos);
            co_return Res<R>(std::move(r).value());
        }
        if (r.error().kind() != DecodeError::Kind::Short) co_return Res<R>(Err{Error(r.error())});
        if (buffer_.size() >= maxBuffered_) {
            co_return Res<R>(Err{Error(DecodeError(DecodeError::Kind::BoundsExceeded))});
        }
        auto more = co_await read_more();
        if (!more) co_return Res<R>(Err{std::move(more).error()});
        if (!*more) co_return Res<R>(Err{Error(DecodeError(DecodeError::Kind::Short))});
    }
}

template <class T>
Task<Res<std::optional<T>>> Reader::decode_maybe() {
    return decode_maybe_with(&decode::Decode<T>::decode);
}

template <class F>
auto Reader::decode_maybe_with(F f)
    -> Task<Res<std::optional<typename std::invoke_result_t<F&, Cursor&, const CodingVersion&>::value_type>>> {
    using R = typename std::invoke_result_t<F&, Cursor&, const CodingVersion&>::value_type;
    auto data = co_await has_data();
    if (!data) co_return Res<std::optional<R>>(Err{std::move(data).error()});
    if (!*data) co_return Res<std::optional<R>>(std::optional<R>());
    auto v = co_await decode_with(f);
    if (!v) co_return Res<std::optional<R>>(Err{std::move(v).error()});
    co_return Res<std::optional<R>>(std::optional<R>(std::move(v).value()));
}

}  // namespace rez_adu::coding::reader
