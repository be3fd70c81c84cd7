#include "transport/rez-adu/ietf/message.h"

#include <limits>
#include <set>

#include <fmt/format.h>

#include "transport/rez-adu/ietf/namespace.h"
#include "transport/rez-adu/ietf/parameters.h"

namespace rez_adu::ietf::message {

using coding::decode::decode_string;
using coding::decode::decode_u8;
using coding::varint::VarInt;
using K = DecodeError::Kind;

namespace {
constexpr uint64_t kMaxParams = 64;
constexpr uint64_t kForward = 16;
constexpr uint64_t kPriority = 32;
constexpr uint64_t kFilter = 33;
constexpr uint64_t kGroupOrder = 34;

DecodeError fail(K k) { return DecodeError(k); }
DecodeResult<uint64_t> integer(Cursor& c, uint8_t v) { return VarInt::decode_from_cursor(c, v); }
DecodeResult<uint64_t> quic(Cursor& c) { return VarInt::decode_from_cursor(c, std::nullopt); }
std::optional<uint8_t> innerCoding(uint8_t v) { return v >= 3 ? std::optional<uint8_t>(v) : std::nullopt; }

// A small value: an integer up to 255 before draft 17, one byte from then on.
DecodeResult<uint8_t> smallValue(Cursor& c, uint8_t v) {
    if (v >= 3) return decode_u8(c);
    auto n = integer(c, v);
    if (!n) return Err{n.error()};
    if (*n > 255) return Err{fail(K::InvalidValue)};
    return static_cast<uint8_t>(*n);
}

GroupOrder groupOrderParam(uint8_t raw) {
    return raw == 1 ? GroupOrder::Ascending : GroupOrder::Descending;  // 0 and unknown: descending
}

// The content of a byte string whose bytes must be used up exactly.
DecodeResult<Cursor> byteStringContent(Cursor& c, uint8_t v) {
    auto len = integer(c, v);
    if (!len) return Err{len.error()};
    if (c.remaining() < *len) return Err{fail(K::Short)};
    Cursor inner(std::span<const uint8_t>(c.here(), *len));
    c.pos += *len;
    return inner;
}

Result<void, DecodeError> subscribeParamsDraft15On(Cursor& c, uint8_t v, Subscribe& s) {
    auto count = integer(c, v);
    if (!count) return Err{count.error()};
    if (*count > kMaxParams) return Err{fail(K::TooMany)};
    std::set<uint64_t> seen;
    std::optional<uint8_t> forward;
    uint64_t key = 0;
    for (uint64_t i = 0; i < *count; ++i) {
        auto k = integer(c, v);
        if (!k) return Err{k.error()};
        if (v == 1 || i == 0) {
            key = *k;
        } else {
            if (key > std::numeric_limits<uint64_t>::max() - *k) return Err{fail(K::BoundsExceeded)};
            key += *k;
        }
        if (key != kForward && key != kPriority && key != kFilter && key != kGroupOrder) {
            return Err{fail(K::InvalidValue)};
        }
        if (!seen.insert(key).second) return Err{fail(K::Duplicate)};
        switch (key) {
            case kForward: {
                auto f = smallValue(c, v);
                if (!f) return Err{f.error()};
                if (*f > 1) return Err{fail(K::InvalidValue)};
                forward = *f;
                break;
            }
            case kPriority: {
                auto p = smallValue(c, v);
                if (!p) return Err{p.error()};
                s.subscriber_priority = *p;
                break;
            }
            case kFilter: {
                auto f = decode_filter_param(c, v);
                if (!f) return Err{f.error()};
                s.filter_type = static_cast<FilterType>(*f);
                break;
            }
            case kGroupOrder: {
                auto g = smallValue(c, v);
                if (!g) return Err{g.error()};
                s.group_order = groupOrderParam(*g);
                break;
            }
        }
    }
    if (forward && *forward == 0) return Err{fail(K::Unsupported)};
    return {};
}

Result<void, DecodeError> subscribeDraft14(Cursor& c, Subscribe& s) {
    auto priority = decode_u8(c);
    if (!priority) return Err{priority.error()};
    s.subscriber_priority = *priority;
    auto order = decode_u8(c);
    if (!order) return Err{order.error()};
    if (*order >= 3) return Err{fail(K::InvalidValue)};
    s.group_order = static_cast<GroupOrder>(*order);
    auto forward = decode_u8(c);
    if (!forward) return Err{forward.error()};
    if (*forward >= 2) return Err{fail(K::InvalidValue)};
    if (*forward == 0) return Err{fail(K::Unsupported)};
    auto filter = quic(c);
    if (!filter) return Err{filter.error()};
    if (*filter < 1 || *filter > 4) return Err{fail(K::InvalidValue)};
    s.filter_type = static_cast<FilterType>(*filter);
    if (*filter >= 3) {
        auto start = read_location(c, 0);
        if (!start) return Err{start.error()};
    }
    if (*filter == 4) {
        auto end = quic(c);
        if (!end) return Err{end.error()};
    }
    auto params = parameters::Parameters::decode(c, 0);
    if (!params) return Err{params.error()};
    return {};
}
}  // namespace

DecodeResult<Location> read_location(Cursor& c, uint8_t version) {
    auto group = integer(c, version);
    if (!group) return Err{group.error()};
    auto object = integer(c, version);
    if (!object) return Err{object.error()};
    return Location{*group, *object};
}

DecodeResult<uint8_t> decode_filter_param(Cursor& c, uint8_t version) {
    auto content = byteStringContent(c, version);
    if (!content) return Err{content.error()};
    auto value = VarInt::decode_from_cursor(*content, innerCoding(version));
    if (!value) return Err{value.error()};
    if (*value < 1 || *value > 4) return Err{fail(K::InvalidValue)};
    if (content->remaining() != 0) return Err{fail(K::TrailingBytes)};
    return static_cast<uint8_t>(*value);
}

DecodeResult<Location> decode_location_param(Cursor& c, uint8_t version) {
    if (version >= 3) return read_location(c, version);
    auto content = byteStringContent(c, version);
    if (!content) return Err{content.error()};
    auto loc = read_location(*content, 0);
    if (!loc) return Err{loc.error()};
    if (content->remaining() != 0) return Err{fail(K::TrailingBytes)};
    return *loc;
}

DecodeResult<std::optional<uint64_t>> decode_optional_int(Cursor& c) {
    auto n = quic(c);
    if (!n) return Err{n.error()};
    if (*n == 0) return std::optional<uint64_t>();
    return std::optional<uint64_t>(*n - 1);
}

DecodeResult<Subscribe> Subscribe::decode(Cursor& c, uint8_t v) {
    Subscribe s;
    auto id = integer(c, v);
    if (!id) return Err{id.error()};
    s.request_id = *id;
    if (v == 3) {
        auto extra = integer(c, v);
        if (!extra) return Err{extra.error()};
    }
    auto ns = read_namespace_path(c, v);
    if (!ns) return Err{ns.error()};
    s.track_namespace = std::move(ns).value();
    auto name = decode_string(c, v);
    if (!name) return Err{name.error()};
    s.track_name = std::move(name).value();
    auto r = v == 0 ? subscribeDraft14(c, s) : subscribeParamsDraft15On(c, v, s);
    if (!r) return Err{r.error()};
    return s;
}

std::string Subscribe::debug() const {
    return fmt::format(
        "Subscribe {{ request_id: {}, track_namespace: \"{}\", track_name: \"{}\", subscriber_priority: {}, "
        "group_order: {}, filter_type: {} }}",
        request_id, track_namespace, track_name, subscriber_priority, static_cast<int>(group_order),
        static_cast<int>(filter_type));
}

DecodeResult<SubscribeOk> SubscribeOk::decode(Cursor& c, uint8_t v) {
    SubscribeOk m;
    if (v <= 2) {
        auto id = integer(c, v);
        if (!id) return Err{id.error()};
        m.request_id = *id;
    }
    auto alias = integer(c, v);
    if (!alias) return Err{alias.error()};
    m.track_alias = *alias;
    if (v == 0) {
        auto expires = quic(c);
        if (!expires) return Err{expires.error()};
        if (*expires != 0) return Err{fail(K::Unsupported)};
        auto order = decode_u8(c);
        if (!order) return Err{order.error()};
        auto exists = decode_u8(c);
        if (!exists) return Err{exists.error()};
        if (*exists >= 2) return Err{fail(K::InvalidValue)};
        if (*exists == 1) {
            auto largest = read_location(c, 0);
            if (!largest) return Err{largest.error()};
        }
        auto params = parameters::Parameters::decode(c, 0);
        if (!params) return Err{params.error()};
        return m;
    }
    auto count = integer(c, v);
    if (!count) return Err{count.error()};
    if (*count > kMaxParams) return Err{fail(K::TooMany)};
    if (*count >= 1) {
        auto first = integer(c, v);
        if (!first) return Err{first.error()};
        if (*first != kGroupOrder) return Err{fail(K::InvalidValue)};
        auto order = smallValue(c, v);
        if (!order) return Err{order.error()};
    }
    if (*count >= 2) {
        auto second = integer(c, v);
        if (!second) return Err{second.error()};
        if (v == 1) return Err{fail(*second == kGroupOrder ? K::Duplicate : K::InvalidValue)};
        if (*second == 0) return Err{fail(K::Duplicate)};
        if (*second > std::numeric_limits<uint64_t>::max() - kGroupOrder) return Err{fail(K::BoundsExceeded)};
        return Err{fail(K::InvalidValue)};
    }
    if (auto r = coding::varint::skip_key_value_pairs(c, v); !r) return Err{r.error()};
    return m;
}

DecodeResult<RequestOk> RequestOk::decode(Cursor& c, uint8_t v) {
    RequestOk m;
    if (v <= 2) {
        auto id = integer(c, v);
        if (!id) return Err{id.error()};
        m.request_id = *id;
    }
    auto count = integer(c, v);
    if (!count) return Err{count.error()};
    if (*count > kMaxParams) return Err{fail(K::TooMany)};
    if (*count == 0) return m;
    auto key = integer(c, v);
    if (!key) return Err{key.error()};
    return Err{fail(K::InvalidValue)};
}

Result<size_t, EncodeError> RequestOk::body_size(uint8_t v) const {
    size_t n = *VarInt::encoded_size(0, v);
    if (v <= 2) {
        auto id = VarInt::encoded_size(request_id.value_or(0), v);
        if (!id) return Err{EncodeError::BoundsExceeded};
        n += *id;
    }
    return n;
}

EncodeResult RequestOk::encode_body(BytesBuilder& out, uint8_t v) const {
    if (v <= 2) {
        if (auto r = coding::varint::encode_u64_field(request_id.value_or(0), out, v); !r) return r;
    }
    return coding::varint::encode_u64_field(0, out, v);
}

std::string RequestOk::debug() const {
    return request_id ? fmt::format("RequestOk {{ request_id: Some({}) }}", *request_id) : "RequestOk { request_id: None }";
}

DecodeResult<RequestError> RequestError::decode(Cursor& c, uint8_t v) {
    RequestError m;
    if (v <= 2) {
        auto id = integer(c, v);
        if (!id) return Err{id.error()};
        m.request_id = *id;
    }
    auto code = integer(c, v);
    if (!code) return Err{code.error()};
    m.error_code = *code;
    if (v >= 2) {
        auto retry = integer(c, v);
        if (!retry) return Err{retry.error()};
        m.retry_interval = *retry;
    }
    auto reason = decode_string(c, v);
    if (!reason) return Err{reason.error()};
    m.reason_phrase = std::move(reason).value();
    return m;
}

Result<size_t, EncodeError> RequestError::body_size(uint8_t v) const {
    size_t n = 0;
    auto add = [&](uint64_t x) {
        auto s = VarInt::encoded_size(x, v);
        if (s) n += *s;
        return s.ok();
    };
    if (v <= 2 && !add(request_id.value_or(0))) return Err{EncodeError::BoundsExceeded};
    if (!add(error_code)) return Err{EncodeError::BoundsExceeded};
    if (v >= 2 && !add(retry_interval)) return Err{EncodeError::BoundsExceeded};
    auto reason = coding::encode::bytes_size(reason_phrase.size(), v);
    if (!reason) return Err{reason.error()};
    return n + *reason;
}

EncodeResult RequestError::encode_body(BytesBuilder& out, uint8_t v) const {
    if (v <= 2) {
        if (auto r = coding::varint::encode_u64_field(request_id.value_or(0), out, v); !r) return r;
    }
    if (auto r = coding::varint::encode_u64_field(error_code, out, v); !r) return r;
    if (v >= 2) {
        if (auto r = coding::varint::encode_u64_field(retry_interval, out, v); !r) return r;
    }
    return coding::encode::encode_string(reason_phrase, out, v);
}

std::string RequestError::debug() const {
    return fmt::format("RequestError {{ request_id: {}, error_code: {}, reason_phrase: \"{}\", retry_interval: {} }}",
                       request_id ? fmt::format("Some({})", *request_id) : "None", error_code, reason_phrase,
                       retry_interval);
}

EncodeResult encode_int_in_bytes(uint64_t value, BytesBuilder& out, uint8_t version) {
    BytesBuilder inner(9);
    if (auto r = VarInt::encode_versioned(value, inner, innerCoding(version)); !r) return r;
    if (inner.size() > VarInt::MAX) return Err{EncodeError::BoundsExceeded};
    return coding::encode::encode_bytes(inner.span(), out, version);
}

Result<void, EncodeError> int_in_bytes_size(uint64_t value, size_t& counter, uint8_t version) {
    auto inner = VarInt::encoded_size(value, innerCoding(version));
    if (!inner) return Err{EncodeError::BoundsExceeded};
    auto total = coding::encode::bytes_size(*inner, version);
    if (!total) return Err{total.error()};
    counter += *total;
    return {};
}

EncodeResult encode_envelope(size_t bodySize, BytesBuilder& out) {
    if (bodySize > 65535) return Err{EncodeError::TooLarge};
    return coding::encode::encode_u16(static_cast<uint16_t>(bodySize), out);
}

EncodeResult encode_sized_path_message(const std::string& debug, const path::Path& p, BytesBuilder& out, uint8_t version) {
    FC_MOQ_LOG(spdlog::level::debug, "rez_adu::ietf::message", "encoding {}", debug);
    auto size = namespace_size(p, version);
    if (!size) return Err{size.error()};
    if (auto r = encode_envelope(*size, out); !r) return r;
    return encode_namespace(p, out, version);
}

}  // namespace rez_adu::ietf::message

namespace rez_adu::coding::encode {
EncodeResult Encode<ietf::message::Namespace>::encode(const ietf::message::Namespace& m, BytesBuilder& out,
                                                      const CodingVersion& v) {
    auto ordinal = ietf::message::ietfOrdinal(v);
    if (!ordinal) return Err{EncodeError::Version};
    return ietf::message::encode_sized_path_message(m.debug(), m.suffix, out, *ordinal);
}
EncodeResult Encode<ietf::message::PublishNamespaceDone>::encode(const ietf::message::PublishNamespaceDone& m,
                                                                 BytesBuilder& out, const CodingVersion& v) {
    auto ordinal = ietf::message::ietfOrdinal(v);
    if (!ordinal) return Err{EncodeError::Version};
    return ietf::message::encode_sized_path_message(m.debug(), m.track_namespace, out, *ordinal);
}
}  // namespace rez_adu::coding::encode
