#pragma once
// The key-value parameter set of IETF setup messages: integer parameters
// under even keys, byte strings under odd keys.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "transport/bytes/bytes.h"
#include "transport/rez-adu/coding/decode.h"

namespace rez_adu::ietf::parameters {

using coding::Cursor;
using coding::decode::DecodeError;
using coding::encode::EncodeError;

constexpr size_t kMaxParameters = 64;
constexpr size_t kMaxBytesValue = 65535;

// A known kind is its wire key; Unknown (tag 5) carries any other key.
struct ParameterVarint {
    enum Kind : uint64_t { MaxRequestId = 2, Unknown = 5 };
    uint64_t tag = Unknown;
    uint64_t number = 0;  // for Unknown only
    static ParameterVarint fromWire(uint64_t key);
    uint64_t wireKey() const { return tag == Unknown ? number : tag; }
    bool operator==(const ParameterVarint& o) const { return tag == o.tag && (tag != Unknown || number == o.number); }
};
// A known kind is its wire key; Unknown (tag 8) carries any other key.
struct ParameterBytes {
    enum Kind : uint64_t { Kind1 = 1, Kind3 = 3, Kind5 = 5, Implementation = 7, Unknown = 8 };
    uint64_t tag = Unknown;
    uint64_t number = 0;
    static ParameterBytes fromWire(uint64_t key);
    uint64_t wireKey() const { return tag == Unknown ? number : tag; }
    bool operator==(const ParameterBytes& o) const { return tag == o.tag && (tag != Unknown || number == o.number); }
};
struct KeyHash {
    template <class K>
    size_t operator()(const K& k) const { return std::hash<uint64_t>()(k.tag == K::Unknown ? (k.number * 31 + k.tag) : k.tag); }
};

class Parameters {
public:
    std::optional<uint64_t> get_varint(const ParameterVarint& k) const;
    const std::vector<uint8_t>* get_bytes(const ParameterBytes& k) const;
    void set_varint(const ParameterVarint& k, uint64_t v) { varints_.insert_or_assign(k, v); }
    void set_bytes(const ParameterBytes& k, std::vector<uint8_t> v) { bytes_.insert_or_assign(k, std::move(v)); }
    size_t size() const { return varints_.size() + bytes_.size(); }

    Result<transport::bytes::SharedBytes, EncodeError> encode(uint8_t version) const;
    static Result<Parameters, DecodeError> decode(Cursor& c, uint8_t version);

private:
    std::unordered_map<ParameterVarint, uint64_t, KeyHash> varints_;
    std::unordered_map<ParameterBytes, std::vector<uint8_t>, KeyHash> bytes_;
};

}  // namespace rez_adu::ietf::parameters
