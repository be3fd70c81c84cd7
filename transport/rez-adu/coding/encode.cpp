#include "transport/rez-adu/coding/encode.h"

#include <limits>

namespace rez_adu::coding::encode {

namespace {
bool canGrow(const BytesBuilder& out, size_t n) {
    return out.size() <= static_cast<size_t>(std::numeric_limits<int64_t>::max()) - n;
}
}  // namespace

EncodeResult encode_bytes(std::span<const uint8_t> bytes, BytesBuilder& out, std::optional<uint8_t> version) {
    if (bytes.size() > varint::VarInt::MAX) return Err{EncodeError::BoundsExceeded};
    if (auto r = varint::VarInt::encode_versioned(bytes.size(), out, version); !r) return r;
    if (!canGrow(out, bytes.size())) return Err{EncodeError::Short};
    out.append(bytes);
    return {};
}

Result<size_t, EncodeError> bytes_size(size_t len, std::optional<uint8_t> version) {
    auto n = varint::VarInt::encoded_size(len, version);
    if (!n) return Err{EncodeError::BoundsExceeded};
    return *n + len;
}

EncodeResult encode_u16(uint16_t v, BytesBuilder& out) {
    if (!canGrow(out, 2)) return Err{EncodeError::Short};
    uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    out.append(b, 2);
    return {};
}

}  // namespace rez_adu::coding::encode
