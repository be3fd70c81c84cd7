#pragma once
// IETF namespace tuples: an element count (at most 32) and that many byte
// strings, read as one broadcast path.
#include <cstdint>
#include <string>

#include "transport/rez-adu/coding/decode.h"
#include "transport/rez-adu/coding/encode.h"
#include "transport/rez-adu/path.h"

namespace rez_adu::ietf {

constexpr uint64_t kMaxNamespaceElements = 32;

// The elements joined with "/" and normalised as a path.
coding::decode::DecodeResult<std::string> read_namespace_path(coding::Cursor& c, uint8_t version);
// The tuple of a path's segments; an empty path is a count of 0.
coding::encode::EncodeResult encode_namespace(const path::Path& p, transport::bytes::BytesBuilder& out, uint8_t version);
Result<size_t, coding::encode::EncodeError> namespace_size(const path::Path& p, uint8_t version);

}  // namespace rez_adu::ietf
