#pragma once
// The flags packed into the stream type of an IETF subgroup data stream.
#include <cstdint>

#include "transport/rez-adu/error.h"
#include "transport/rez-adu/version.h"

namespace rez_adu::ietf::group {

struct GroupFlags {
    bool has_extensions = false;
    bool has_subgroup = false;
    bool has_subgroup_object = false;
    bool has_end = false;
    bool has_priority = true;  // absent: the reader uses 128

    static Result<GroupFlags, coding::decode::DecodeError> decode(uint64_t type, ietf::version::Version v);
    uint64_t encode(ietf::version::Version v) const;
    bool operator==(const GroupFlags&) const = default;
};

}  // namespace rez_adu::ietf::group
