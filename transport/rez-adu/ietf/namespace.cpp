#include "transport/rez-adu/ietf/namespace.h"

#include <vector>

namespace rez_adu::ietf {

using coding::decode::DecodeError;
using coding::encode::EncodeError;
using coding::varint::VarInt;

coding::decode::DecodeResult<std::string> read_namespace_path(coding::Cursor& c, uint8_t version) {
    auto count = VarInt::decode_from_cursor(c, version);
    if (!count) return Err{count.error()};
    if (*count == 0) return std::string();
    // Checked before any element is read or stored.
    if (*count > kMaxNamespaceElements) return Err{DecodeError(DecodeError::Kind::BoundsExceeded)};
    std::string joined;
    for (uint64_t i = 0; i < *count; ++i) {
        auto element = coding::decode::decode_string(c, version);
        if (!element) return Err{element.error()};
        if (i) joined.push_back('/');
        joined += *element;
    }
    return std::string(path::Path::from(std::move(joined)).text());
}

namespace {
std::vector<std::string_view> segments(const path::Path& p) {
    std::vector<std::string_view> out;
    path::Path rest(p.text());  // a view, so the parts stay views into p
    while (auto part = rest.next_part()) {
        out.push_back(part->first);
        rest = part->second;
    }
    return out;
}
}  // namespace

Result<size_t, EncodeError> namespace_size(const path::Path& p, uint8_t version) {
    auto parts = segments(p);
    auto n = VarInt::encoded_size(parts.size(), version);
    if (!n) return Err{EncodeError::BoundsExceeded};
    size_t total = *n;
    for (std::string_view s : parts) {
        auto b = coding::encode::bytes_size(s.size(), version);
        if (!b) return Err{b.error()};
        total += *b;
    }
    return total;
}

coding::encode::EncodeResult encode_namespace(const path::Path& p, transport::bytes::BytesBuilder& out, uint8_t version) {
    auto parts = segments(p);
    if (parts.size() > kMaxNamespaceElements) return Err{EncodeError::BoundsExceeded};
    if (auto r = VarInt::encode_versioned(parts.size(), out, version); !r) return r;
    for (std::string_view s : parts) {
        if (auto r = coding::encode::encode_string(s, out, version); !r) return r;
    }
    return {};
}

}  // namespace rez_adu::ietf
