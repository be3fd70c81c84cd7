#include "transport/rez-adu/ietf/parameters.h"

#include <algorithm>
#include <limits>
#include <variant>

#include "transport/rez-adu/coding/encode.h"

namespace rez_adu::ietf::parameters {

using coding::varint::VarInt;
using transport::bytes::BytesBuilder;

ParameterVarint ParameterVarint::fromWire(uint64_t key) {
    if (key == MaxRequestId) return {MaxRequestId, 0};
    return {Unknown, key};
}

ParameterBytes ParameterBytes::fromWire(uint64_t key) {
    if (key == 1 || key == 3 || key == 5 || key == 7) return {key, 0};
    return {Unknown, key};
}

std::optional<uint64_t> Parameters::get_varint(const ParameterVarint& k) const {
    auto it = varints_.find(k);
    if (it == varints_.end()) return std::nullopt;
    return it->second;
}

const std::vector<uint8_t>* Parameters::get_bytes(const ParameterBytes& k) const {
    auto it = bytes_.find(k);
    return it == bytes_.end() ? nullptr : &it->second;
}

Result<transport::bytes::SharedBytes, EncodeError> Parameters::encode(uint8_t version) const {
    if (size() > kMaxParameters) return Err{EncodeError::TooMany};
    for (const auto& [k, v] : bytes_) {
        if (v.size() > kMaxBytesValue) return Err{EncodeError::BoundsExceeded};
    }
    BytesBuilder out;
    auto field = [&](uint64_t v) { return coding::varint::encode_u64_field(v, out, version); };
    if (version <= 1) {
        if (auto r = field(size()); !r) return Err{r.error()};
        for (const auto& [k, v] : varints_) {
            if (auto r = field(k.wireKey()); !r) return Err{r.error()};
            if (auto r = field(v); !r) return Err{r.error()};
        }
        for (const auto& [k, v] : bytes_) {
            if (auto r = field(k.wireKey()); !r) return Err{r.error()};
            if (auto r = coding::encode::encode_bytes(v, out, version); !r) return Err{r.error()};
        }
        return out.freeze();
    }
    // Draft16 on: one list sorted by wire key, keys as differences.
    using Value = std::variant<uint64_t, const std::vector<uint8_t>*>;
    std::vector<std::pair<uint64_t, Value>> all;
    for (const auto& [k, v] : varints_) all.emplace_back(k.wireKey(), v);
    for (const auto& [k, v] : bytes_) all.emplace_back(k.wireKey(), &v);
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (version == 2) {
        if (auto r = VarInt::encode(all.size(), out); !r) return Err{r.error()};
    }
    uint64_t previous = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        uint64_t key = all[i].first;
        if (auto r = field(i == 0 ? key : key - previous); !r) return Err{r.error()};
        previous = key;
        if (auto* n = std::get_if<uint64_t>(&all[i].second)) {
            if (auto r = field(*n); !r) return Err{r.error()};
        } else if (auto r = coding::encode::encode_bytes(*std::get<1>(all[i].second), out, version); !r) {
            return Err{r.error()};
        }
    }
    return out.freeze();
}

Result<Parameters, DecodeError> Parameters::decode(Cursor& c, uint8_t version) {
    Parameters p;
    auto integer = [&]() { return VarInt::decode_from_cursor(c, version); };
    std::optional<uint64_t> count;
    if (version <= 2) {
        auto n = integer();
        if (!n) return Err{n.error()};
        if (*n > kMaxParameters) return Err{DecodeError(DecodeError::Kind::TooMany)};
        count = *n;
    }
    uint64_t key = 0;
    for (uint64_t i = 0; count ? i < *count : c.remaining() > 0; ++i) {
        if (!count && i == kMaxParameters) return Err{DecodeError(DecodeError::Kind::TooMany)};
        auto k = integer();
        if (!k) return Err{k.error()};
        if (version <= 1 || i == 0) {
            key = *k;
        } else {
            if (key > std::numeric_limits<uint64_t>::max() - *k) return Err{DecodeError(DecodeError::Kind::BoundsExceeded)};
            key += *k;
        }
        if (key % 2 == 0) {
            ParameterVarint pk = ParameterVarint::fromWire(key);
            if (p.varints_.count(pk)) return Err{DecodeError(DecodeError::Kind::Duplicate)};
            auto v = integer();
            if (!v) return Err{v.error()};
            p.varints_.emplace(pk, *v);
        } else {
            auto len = integer();
            if (!len) return Err{len.error()};
            if (*len > kMaxBytesValue) return Err{DecodeError(DecodeError::Kind::BoundsExceeded)};
            if (c.remaining() < *len) return Err{DecodeError(DecodeError::Kind::Short)};
            ParameterBytes pk = ParameterBytes::fromWire(key);
            if (p.bytes_.count(pk)) return Err{DecodeError(DecodeError::Kind::Duplicate)};
            p.bytes_.emplace(pk, std::vector<uint8_t>(c.here(), c.here() + *len));
            c.pos += *len;
        }
    }
    return p;
}

}  // namespace rez_adu::ietf::parameters
