#pragma once
// The encoding contract: a value appends its wire form to a BytesBuilder
// under the coder's version, or fails with an EncodeError and the caller
// discards what was appended.
#include <cstdint>
#include <string_view>

#include "transport/bytes/bytes.h"
#include "transport/rez-adu/coding/coding.h"

namespace rez_adu::coding::encode {

using transport::bytes::BytesBuilder;
using EncodeResult = Result<void, EncodeError>;

// Specialised per value type: static EncodeResult encode(const T&, BytesBuilder&, const CodingVersion&).
template <class T>
struct Encode;

// A plain 64-bit integer: checked against the wire maximum, then written in
// the version's coding.
template <>
struct Encode<uint64_t> {
    static EncodeResult encode(uint64_t v, BytesBuilder& out, const CodingVersion& version) {
        return varint::encode_u64_field(v, out, intVersion(version));
    }
};

// A length in the given integer coding, then the bytes.
EncodeResult encode_bytes(std::span<const uint8_t> bytes, BytesBuilder& out, std::optional<uint8_t> version);
inline EncodeResult encode_string(std::string_view s, BytesBuilder& out, std::optional<uint8_t> version) {
    return encode_bytes({reinterpret_cast<const uint8_t*>(s.data()), s.size()}, out, version);
}
// What encode_bytes would append.
Result<size_t, EncodeError> bytes_size(size_t len, std::optional<uint8_t> version);
// A 16-bit big-endian size.
EncodeResult encode_u16(uint16_t v, BytesBuilder& out);

}  // namespace rez_adu::coding::encode
