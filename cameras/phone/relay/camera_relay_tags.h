#pragma once
// The first byte of a camera relay frame; any other first byte is not one.
#include <cstdint>
#include <string_view>

enum class CameraRelayBinaryTag : std::uint8_t {
    videoNalUnit = 0x01,
    adtsAudio = 0x02,
    status = 0x10,
    command = 0x11,
    keepAlive = 0x20,
};

// True when the bytes begin with one of the five tags.
constexpr bool isCameraRelayFrame(std::string_view bytes) {
    if (bytes.empty()) return false;
    switch (static_cast<std::uint8_t>(bytes.front())) {
        case 0x01:
        case 0x02:
        case 0x10:
        case 0x11:
        case 0x20: return true;
        default: return false;
    }
}
