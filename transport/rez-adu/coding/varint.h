#pragma once
// Wire integers: the QUIC variable-length integer (RFC 9000 section 16) and
// the leading-ones integer of the later IETF drafts, chosen by version
// ordinal (0 to 2: QUIC; 3 and up: leading-ones).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "transport/bytes/bytes.h"
#include "transport/rez-adu/error.h"

namespace rez_adu::coding::varint {

using decode::DecodeError;
using encode::EncodeError;

// A read position over contiguous bytes; decoders advance it past what they
// consumed.
struct Cursor {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    explicit Cursor(std::span<const uint8_t> s) : data(s.data()), size(s.size()) {}
    size_t remaining() const { return size - pos; }
    const uint8_t* here() const { return data + pos; }
};

class VarInt {
public:
    static constexpr uint64_t MAX = 4611686018427387903ull;  // 2^62 - 1
    static Result<VarInt, BoundsExceeded> from_u64(uint64_t v);
    uint64_t value() const { return v_; }

    // QUIC encoding; BoundsExceeded above MAX, nothing written.
    static Result<void, EncodeError> encode(uint64_t v, transport::bytes::BytesBuilder& out);
    // Ordinal 0 to 2: QUIC; 3 and up: leading-ones (any 64-bit value).
    static Result<void, EncodeError> encode_versioned(uint64_t v, transport::bytes::BytesBuilder& out,
                                                      std::optional<uint8_t> version);
    static Result<size_t, BoundsExceeded> encoded_size(uint64_t v, std::optional<uint8_t> version);

    static Result<uint64_t, DecodeError> decode(Cursor& c) { return decode_from_cursor(c, std::nullopt); }
    static Result<uint64_t, DecodeError> decode_from_cursor(Cursor& c, std::optional<uint8_t> version);

private:
    uint64_t v_ = 0;
};

// A 64-bit message field: checked against VarInt::MAX before writing.
Result<void, EncodeError> encode_u64_field(uint64_t v, transport::bytes::BytesBuilder& out,
                                           std::optional<uint8_t> version);

// Reads and discards the trailing key-value list of a draft 17+ body.
Result<void, DecodeError> skip_key_value_pairs(Cursor& c, uint8_t version);

}  // namespace rez_adu::coding::varint
