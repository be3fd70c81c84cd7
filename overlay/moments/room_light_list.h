#pragma once
// The room lights of the frame being drawn: lit graphics add up to four
// (through the lit engine), the moment models read them back for the same
// frame. Process-wide, guarded by its own lock.
#include <array>
#include <mutex>
#include <vector>

namespace overlay::moments {

// Centre x, y and size width, height as fractions of the surface, then red,
// green, blue and intensity.
using RoomLightEntry = std::array<float, 8>;

struct RoomLightList {
    static constexpr size_t kMaxLights = 4;

    std::mutex lock;  // guards frameTime and lights
    double frameTime = 0;
    std::vector<RoomLightEntry> lights;

    // Up to four lights when the list's frame time is within 0.25 s of `time`.
    std::vector<RoomLightEntry> lightsFor(double time);
};

RoomLightList& roomLightList();

// FC_ROOM_LIGHT_OFF == "1", read once: no room light is added.
bool roomLightOff();

}  // namespace overlay::moments
