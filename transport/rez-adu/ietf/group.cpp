#include "transport/rez-adu/ietf/group.h"

namespace rez_adu::ietf::group {

using coding::decode::DecodeError;

Result<GroupFlags, DecodeError> GroupFlags::decode(uint64_t type, ietf::version::Version v) {
    if (v == ietf::version::Version::Draft18) type &= ~uint64_t{0x40};
    GroupFlags f;
    if (type >= 0x10 && type <= 0x1D) {
        f.has_priority = true;
    } else if (type >= 0x30 && type <= 0x3D) {
        f.has_priority = false;
        type -= 0x20;
    } else {
        return Err{DecodeError(DecodeError::Kind::InvalidValue)};
    }
    if ((type & 0x06) == 0x06) return Err{DecodeError(DecodeError::Kind::InvalidValue)};
    f.has_extensions = type & 0x01;
    f.has_subgroup_object = type & 0x02;
    f.has_subgroup = type & 0x04;
    f.has_end = type & 0x08;
    return f;
}

uint64_t GroupFlags::encode(ietf::version::Version v) const {
    uint64_t t = 0x10;
    if (has_extensions) t |= 0x01;
    if (has_subgroup_object) t |= 0x02;
    if (has_subgroup) t |= 0x04;
    if (has_end) t |= 0x08;
    if (!has_priority) t |= 0x20;
    if (v == ietf::version::Version::Draft18) t |= 0x40;
    return t;
}

}  // namespace rez_adu::ietf::group
