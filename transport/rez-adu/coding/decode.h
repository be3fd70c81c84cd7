#pragma once
// The decoding contract and its primitives. A decoder reads one value from a
// cursor, moves the cursor past exactly what it consumed, keeps no state and
// reports Short when the bytes end early, so the same bytes can be decoded
// again once more have arrived.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transport/rez-adu/coding/coding.h"

namespace rez_adu::coding::decode {

template <class T>
using DecodeResult = Result<T, DecodeError>;

// Specialised per value type: static DecodeResult<T> decode(Cursor&, const CodingVersion&).
template <class T>
struct Decode;

// First position of bytes that are not UTF-8, or nothing when they all are.
std::optional<size_t> utf8ErrorAt(std::string_view s);

DecodeResult<uint16_t> decode_u16(Cursor& c);
DecodeResult<uint8_t> decode_u8(Cursor& c);
// A length (versioned coding; nothing: QUIC) and that many bytes.
DecodeResult<std::vector<uint8_t>> decode_bytes(Cursor& c, std::optional<uint8_t> version);
// A byte string whose bytes must be UTF-8.
DecodeResult<std::string> decode_string(Cursor& c, std::optional<uint8_t> version);
// Turns bytes into text, InvalidString when they are not UTF-8.
DecodeResult<std::string> utf8Text(std::vector<uint8_t> bytes);

template <>
struct Decode<uint16_t> {
    static DecodeResult<uint16_t> decode(Cursor& c, const CodingVersion&) { return decode_u16(c); }
};
// A wire integer in the reader's versioned coding.
template <>
struct Decode<uint64_t> {
    static DecodeResult<uint64_t> decode(Cursor& c, const CodingVersion& v) {
        return varint::VarInt::decode_from_cursor(c, intVersion(v));
    }
};
template <>
struct Decode<std::vector<uint8_t>> {
    static DecodeResult<std::vector<uint8_t>> decode(Cursor& c, const CodingVersion& v) {
        return decode_bytes(c, intVersion(v));
    }
};
template <>
struct Decode<std::string> {
    static DecodeResult<std::string> decode(Cursor& c, const CodingVersion& v) {
        return decode_string(c, intVersion(v));
    }
};

}  // namespace rez_adu::coding::decode
