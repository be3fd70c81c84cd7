#include "transport/rez-adu/coding/reader.h"

#include <algorithm>
#include <cstring>

namespace rez_adu::coding::reader {

namespace {
constexpr size_t kRefill = 64;
constexpr size_t kMaxExactReserve = 65535;
Error shortBuffer() { return Error(DecodeError(DecodeError::Kind::Short)); }
}  // namespace

Task<Res<bool>> Reader::read_more() {
    if (buffer_.spare() == 0) buffer_.reserve(kRefill);
    auto r = co_await stream_->read_into(buffer_.spareSpan());
    if (!r) co_return Res<bool>(Err{r.error().toError()});
    if (!r.value() || *r.value() == 0) co_return Res<bool>(false);
    buffer_.commit(*r.value());
    co_return Res<bool>(true);
}

Task<Res<bool>> Reader::has_data() {
    if (!buffer_.empty()) co_return Res<bool>(true);
    co_return co_await read_more();
}

Task<Status> Reader::closed() {
    auto data = co_await has_data();
    if (!data) co_return Status(Err{std::move(data).error()});
    if (*data) co_return Status(Err{shortBuffer()});
    co_return Status();
}

Task<Res<SharedBytes>> Reader::read_exact(size_t n) {
    if (buffer_.size() >= n) co_return Res<SharedBytes>(buffer_.splitTo(n));
    // A large announced length reserves at most 64 KiB before bytes arrive.
    BytesBuilder out(std::min(n, kMaxExactReserve));
    size_t moved = buffer_.size();
    out.append(buffer_.span());
    buffer_.advance(moved);
    size_t remaining = n - moved;
    while (remaining > 0) {
        if (out.spare() == 0) out.reserve(std::min(remaining, std::max(out.size(), kRefill)));
        std::span<uint8_t> room = out.spareSpan();
        room = room.first(std::min(room.size(), remaining));
        auto r = co_await stream_->read_into(room);
        if (!r) co_return Res<SharedBytes>(Err{r.error().toError()});
        if (!r.value() || *r.value() == 0) co_return Res<SharedBytes>(Err{shortBuffer()});
        out.commit(*r.value());
        remaining -= *r.value();
    }
    co_return Res<SharedBytes>(out.freeze());
}

Task<Res<std::optional<size_t>>> Reader::read_into(std::span<uint8_t> sink) {
    if (!buffer_.empty() && !sink.empty()) {
        size_t k = std::min(sink.size(), buffer_.size());
        std::memcpy(sink.data(), buffer_.data(), k);
        buffer_.advance(k);
        co_return Res<std::optional<size_t>>(std::optional<size_t>(k));
    }
    auto r = co_await stream_->read_into(sink);
    if (!r) co_return Res<std::optional<size_t>>(Err{r.error().toError()});
    co_return Res<std::optional<size_t>>(r.value());
}

Task<Status> Reader::skip(uint64_t n) {
    size_t dropped = static_cast<size_t>(std::min<uint64_t>(n, buffer_.size()));
    buffer_.advance(dropped);
    uint64_t remaining = n - dropped;
    while (remaining > 0) {
        size_t max = static_cast<size_t>(std::min<uint64_t>(remaining, SIZE_MAX));
        auto r = co_await stream_->read_chunk(max);
        if (!r) co_return Status(Err{r.error().toError()});
        if (!r.value() || r.value()->empty()) co_return Status(Err{shortBuffer()});
        remaining -= r.value()->size();
    }
    co_return Status();
}

}  // namespace rez_adu::coding::reader
