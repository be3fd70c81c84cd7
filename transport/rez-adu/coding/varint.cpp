#include "transport/rez-adu/coding/varint.h"

#include <bit>
#include <limits>

namespace rez_adu::coding::varint {

namespace {
using transport::bytes::BytesBuilder;
bool leadingOnes(std::optional<uint8_t> version) { return version && *version >= 3; }

void putBE(uint8_t* out, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
        out[i] = static_cast<uint8_t>(v);
        v >>= 8;
    }
}

uint64_t getBE(const uint8_t* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Leading-ones sizes by the thresholds; the 7-byte form is never written.
int loSize(uint64_t v) {
    if (v < 128) return 1;
    if (v < 16384) return 2;
    if (v < 2097152) return 3;
    if (v < 268435456) return 4;
    if (v < 34359738368ull) return 5;
    if (v < 4398046511104ull) return 6;
    if (v < 72057594037927936ull) return 8;
    return 9;
}

int quicSize(uint64_t v) {
    if (v < 64) return 1;
    if (v < 16384) return 2;
    if (v < 1073741824) return 4;
    return 8;
}

Result<void, EncodeError> append(BytesBuilder& out, const uint8_t* bytes, size_t n) {
    if (out.size() > static_cast<size_t>(std::numeric_limits<int64_t>::max()) - n) return Err{EncodeError::Short};
    out.append(bytes, n);
    return {};
}
}  // namespace

Result<VarInt, BoundsExceeded> VarInt::from_u64(uint64_t v) {
    if (v > MAX) return Err{BoundsExceeded{}};
    VarInt out;
    out.v_ = v;
    return out;
}

Result<void, EncodeError> VarInt::encode(uint64_t v, BytesBuilder& out) {
    if (v > MAX) return Err{EncodeError::BoundsExceeded};
    uint8_t buf[8];
    int n = quicSize(v);
    static constexpr uint64_t kTags[] = {0, 0, 0x4000, 0, 0x80000000ull, 0, 0, 0, 0xC000000000000000ull};
    putBE(buf, v | kTags[n], n);
    return append(out, buf, n);
}

Result<void, EncodeError> VarInt::encode_versioned(uint64_t v, BytesBuilder& out, std::optional<uint8_t> version) {
    if (!leadingOnes(version)) return encode(v, out);
    uint8_t buf[9];
    int n = loSize(v);
    if (n == 1) {
        buf[0] = static_cast<uint8_t>(v);
    } else if (n <= 6) {
        // n - 1 leading ones, then the value's high bits in the first byte.
        uint8_t prefix = static_cast<uint8_t>(0xFF << (9 - n));
        putBE(buf + 1, v, n - 1);
        buf[0] = static_cast<uint8_t>(prefix | (v >> (8 * (n - 1))));
    } else if (n == 8) {
        buf[0] = 0xFE;
        putBE(buf + 1, v, 7);
    } else {
        buf[0] = 0xFF;
        putBE(buf + 1, v, 8);
    }
    return append(out, buf, n);
}

Result<size_t, BoundsExceeded> VarInt::encoded_size(uint64_t v, std::optional<uint8_t> version) {
    if (v > MAX) return Err{BoundsExceeded{}};
    return static_cast<size_t>(leadingOnes(version) ? loSize(v) : quicSize(v));
}

Result<uint64_t, DecodeError> VarInt::decode_from_cursor(Cursor& c, std::optional<uint8_t> version) {
    if (c.remaining() == 0) return Err{DecodeError(DecodeError::Kind::Short)};
    uint8_t first = c.data[c.pos++];
    if (!leadingOnes(version)) {
        int n = 1 << (first >> 6);
        if (c.remaining() < static_cast<size_t>(n - 1)) return Err{DecodeError(DecodeError::Kind::Short)};
        uint64_t v = (uint64_t{first} & 0x3F);
        v = (v << (8 * (n - 1))) | getBE(c.here(), n - 1);
        c.pos += n - 1;
        return v;
    }
    int k = std::countl_one(first);
    if (k == 0) return uint64_t{first};
    if (k == 6 && *version == 3) return Err{DecodeError(DecodeError::Kind::InvalidValue)};
    int more = k <= 6 ? k : (k == 7 ? 7 : 8);
    if (c.remaining() < static_cast<size_t>(more)) return Err{DecodeError(DecodeError::Kind::Short)};
    uint64_t rest = getBE(c.here(), more);
    c.pos += more;
    if (k <= 5) return ((uint64_t{first} & (0xFFu >> (k + 1))) << (8 * k)) | rest;
    if (k == 6) return ((uint64_t{first} & 0x01) << 48) | rest;
    return rest;
}

Result<void, EncodeError> encode_u64_field(uint64_t v, BytesBuilder& out, std::optional<uint8_t> version) {
    if (v > VarInt::MAX) return Err{EncodeError::BoundsExceeded};
    return VarInt::encode_versioned(v, out, version);
}

Result<void, DecodeError> skip_key_value_pairs(Cursor& c, uint8_t version) {
    if (version < 3 || c.remaining() == 0) return {};
    uint64_t key = 0;
    for (int pairs = 0; c.remaining() > 0; ++pairs) {
        if (pairs == 64) return Err{DecodeError(DecodeError::Kind::TooMany)};
        auto k = VarInt::decode_from_cursor(c, version);
        if (!k) return Err{k.error()};
        if (pairs == 0) {
            key = *k;
        } else {
            if (key > std::numeric_limits<uint64_t>::max() - *k) return Err{DecodeError(DecodeError::Kind::BoundsExceeded)};
            key += *k;
        }
        auto v = VarInt::decode_from_cursor(c, version);
        if (!v) return Err{v.error()};
        if (key % 2 == 1) {
            if (*v >= 65536) return Err{DecodeError(DecodeError::Kind::BoundsExceeded)};
            if (c.remaining() < *v) return Err{DecodeError(DecodeError::Kind::Short)};
            c.pos += *v;
        }
    }
    return {};
}

}  // namespace rez_adu::coding::varint
