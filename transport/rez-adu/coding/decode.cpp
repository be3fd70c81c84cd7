#include "transport/rez-adu/coding/decode.h"

namespace rez_adu::coding::decode {

namespace {
DecodeError shortBuffer() { return DecodeError(DecodeError::Kind::Short); }
}  // namespace

std::optional<size_t> utf8ErrorAt(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t min;
        uint32_t cp;
        if ((b & 0xE0) == 0xC0) {
            len = 2, min = 0x80, cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, min = 0x800, cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, cp = b & 0x07;
        } else {
            return i;
        }
        if (n - i < len) return i;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += len;
    }
    return std::nullopt;
}

DecodeResult<uint16_t> decode_u16(Cursor& c) {
    if (c.remaining() < 2) return Err{shortBuffer()};
    uint16_t v = static_cast<uint16_t>((c.data[c.pos] << 8) | c.data[c.pos + 1]);
    c.pos += 2;
    return v;
}

DecodeResult<uint8_t> decode_u8(Cursor& c) {
    if (c.remaining() < 1) return Err{shortBuffer()};
    return c.data[c.pos++];
}

DecodeResult<std::vector<uint8_t>> decode_bytes(Cursor& c, std::optional<uint8_t> version) {
    auto len = varint::VarInt::decode_from_cursor(c, version);
    if (!len) return Err{len.error()};
    // Checked against what is present before anything is allocated.
    if (c.remaining() < *len) return Err{shortBuffer()};
    std::vector<uint8_t> out(c.here(), c.here() + *len);
    c.pos += *len;
    return out;
}

DecodeResult<std::string> utf8Text(std::vector<uint8_t> bytes) {
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto bad = utf8ErrorAt(view)) {
        size_t at = *bad;
        return Err{DecodeError::invalidString(Utf8Error{std::move(bytes), at})};
    }
    return std::string(view);
}

DecodeResult<std::string> decode_string(Cursor& c, std::optional<uint8_t> version) {
    auto bytes = decode_bytes(c, version);
    if (!bytes) return Err{bytes.error()};
    return utf8Text(std::move(bytes).value());
}

}  // namespace rez_adu::coding::decode
