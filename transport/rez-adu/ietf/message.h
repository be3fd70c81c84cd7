#pragma once
// IETF control message bodies kept in the core: the decoders of Subscribe,
// SubscribeOk, RequestOk and RequestError per draft, the parameter value
// forms they share with the encoders, the 16-bit size envelope of every IETF
// message, and the size-prefixed messages whose body is one path.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "transport/rez-adu/coding/decode.h"
#include "transport/rez-adu/coding/encode.h"
#include "transport/rez-adu/path.h"
#include "transport/runtime/log.h"

namespace rez_adu::ietf::message {

using coding::Cursor;
using coding::decode::DecodeError;
using coding::decode::DecodeResult;
using coding::encode::EncodeError;
using coding::encode::EncodeResult;
using transport::bytes::BytesBuilder;

enum class GroupOrder : uint8_t { Any = 0, Ascending = 1, Descending = 2 };
enum class FilterType : uint8_t { NextGroup = 1, LargestObject = 2, AbsoluteStart = 3, AbsoluteRange = 4 };

struct Location {
    uint64_t group = 0;
    uint64_t object = 0;
    bool operator==(const Location&) const = default;
};

struct Subscribe {
    static constexpr uint64_t ID = 0x03;
    uint64_t request_id = 0;
    std::string track_namespace;
    std::string track_name;
    uint8_t subscriber_priority = 128;
    GroupOrder group_order = GroupOrder::Descending;
    FilterType filter_type = FilterType::LargestObject;
    static DecodeResult<Subscribe> decode(Cursor& c, uint8_t version);
    std::string debug() const;
    bool operator==(const Subscribe&) const = default;
};

struct SubscribeOk {
    static constexpr uint64_t ID = 0x04;
    std::optional<uint64_t> request_id;
    uint64_t track_alias = 0;
    static DecodeResult<SubscribeOk> decode(Cursor& c, uint8_t version);
    bool operator==(const SubscribeOk&) const = default;
};

struct RequestOk {
    static constexpr uint64_t ID = 0x07;
    std::optional<uint64_t> request_id;
    static DecodeResult<RequestOk> decode(Cursor& c, uint8_t version);
    Result<size_t, EncodeError> body_size(uint8_t version) const;
    EncodeResult encode_body(BytesBuilder& out, uint8_t version) const;
    std::string debug() const;
    bool operator==(const RequestOk&) const = default;
};

struct RequestError {
    static constexpr uint64_t ID = 0x05;
    std::optional<uint64_t> request_id;
    uint64_t error_code = 0;
    std::string reason_phrase;
    uint64_t retry_interval = 0;
    static DecodeResult<RequestError> decode(Cursor& c, uint8_t version);
    Result<size_t, EncodeError> body_size(uint8_t version) const;
    EncodeResult encode_body(BytesBuilder& out, uint8_t version) const;
    std::string debug() const;
    bool operator==(const RequestError&) const = default;
};

// Messages whose body is one namespace path.
struct Namespace {
    path::Path suffix;
    std::string debug() const { return "Namespace { suffix: \"" + std::string(suffix.text()) + "\" }"; }
};
struct PublishNamespaceDone {
    static constexpr uint64_t ID = 0x09;
    path::Path track_namespace;
    std::string debug() const {
        return "PublishNamespaceDone { track_namespace: \"" + std::string(track_namespace.text()) + "\" }";
    }
};

// Group then object, in the versioned integer coding.
DecodeResult<Location> read_location(Cursor& c, uint8_t version);
DecodeResult<uint8_t> decode_filter_param(Cursor& c, uint8_t version);
DecodeResult<Location> decode_location_param(Cursor& c, uint8_t version);
// One QUIC integer n: 0 is absent, otherwise n - 1.
DecodeResult<std::optional<uint64_t>> decode_optional_int(Cursor& c);

// The value in the inner coding, wrapped as a byte string.
EncodeResult encode_int_in_bytes(uint64_t value, BytesBuilder& out, uint8_t version);
Result<void, EncodeError> int_in_bytes_size(uint64_t value, size_t& counter, uint8_t version);
EncodeResult encode_sized_path_message(const std::string& debug, const path::Path& p, BytesBuilder& out, uint8_t version);

// The 16-bit size envelope of every IETF message: a counting pass, then the
// size and the body.
template <class M>
concept IetfMessage = requires(const M& m, BytesBuilder& out, uint8_t v) {
    { m.body_size(v) } -> std::same_as<Result<size_t, EncodeError>>;
    { m.encode_body(out, v) } -> std::same_as<EncodeResult>;
    { m.debug() } -> std::convertible_to<std::string>;
};
EncodeResult encode_envelope(size_t bodySize, BytesBuilder& out);
template <IetfMessage M>
EncodeResult encode_message(const M& m, BytesBuilder& out, uint8_t version) {
    FC_MOQ_LOG(spdlog::level::debug, "rez_adu::ietf::message", "encoding {}", m.debug());
    auto size = m.body_size(version);
    if (!size) return Err{size.error()};
    if (auto r = encode_envelope(*size, out); !r) return r;
    return m.encode_body(out, version);
}

// The IETF ordinal of a coder's version; other families cannot code these.
inline std::optional<uint8_t> ietfOrdinal(const coding::CodingVersion& v) {
    if (v && v->kind() == ::rez_adu::version::Version::Kind::Ietf) return v->ordinal();
    return std::nullopt;
}

}  // namespace rez_adu::ietf::message

namespace rez_adu::coding::encode {
template <ietf::message::IetfMessage M>
struct Encode<M> {
    static EncodeResult encode(const M& m, BytesBuilder& out, const CodingVersion& v) {
        auto ordinal = ietf::message::ietfOrdinal(v);
        if (!ordinal) return Err{EncodeError::Version};
        return ietf::message::encode_message(m, out, *ordinal);
    }
};
template <>
struct Encode<ietf::message::Namespace> {
    static EncodeResult encode(const ietf::message::Namespace& m, BytesBuilder& out, const CodingVersion& v);
};
template <>
struct Encode<ietf::message::PublishNamespaceDone> {
    static EncodeResult encode(const ietf::message::PublishNamespaceDone& m, BytesBuilder& out, const CodingVersion& v);
};
}  // namespace rez_adu::coding::encode

namespace rez_adu::coding::decode {
template <class M>
    requires requires(Cursor& c) { M::decode(c, uint8_t{}); }
struct Decode<M> {
    static DecodeResult<M> decode(Cursor& c, const CodingVersion& v) {
        auto ordinal = ietf::message::ietfOrdinal(v);
        if (!ordinal) return Err{DecodeError(DecodeError::Kind::Version)};
        return M::decode(c, *ordinal);
    }
};
}  // namespace rez_adu::coding::decode
