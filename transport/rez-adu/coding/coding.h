#pragma once
// What every coder works under: the session's version (an IETF draft, a lite
// version, or none before negotiation) and a read position over bytes.
#include <cstdint>
#include <optional>

#include "transport/rez-adu/coding/varint.h"
#include "transport/rez-adu/version.h"

namespace rez_adu::coding {

using varint::Cursor;
using CodingVersion = std::optional<version::Version>;

// The integer coding's version byte: the IETF ordinal; lite and "no version
// yet" use the QUIC coding.
inline std::optional<uint8_t> intVersion(const CodingVersion& v) {
    if (v && v->kind() == version::Version::Kind::Ietf) return v->ordinal();
    return std::nullopt;
}

}  // namespace rez_adu::coding
