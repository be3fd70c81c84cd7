#include "overlay/moments/room_light_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace overlay::moments {

std::vector<RoomLightEntry> RoomLightList::lightsFor(double time) {
    std::lock_guard guard(lock);
    if (std::fabs(frameTime - time) > 0.25) return {};
    const size_t n = std::min(lights.size(), kMaxLights);
    return {lights.begin(), lights.begin() + std::ptrdiff_t(n)};
}

RoomLightList& roomLightList() {
    static RoomLightList list;
    return list;
}

bool roomLightOff() {
    static const bool off = [] {
        const char* value = std::getenv("FC_ROOM_LIGHT_OFF");
        return value && std::strcmp(value, "1") == 0;
    }();
    return off;
}

}  // namespace overlay::moments
