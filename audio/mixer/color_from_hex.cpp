#include "audio/mixer/color_from_hex.h"

#include <cstdint>

namespace audio::mixer {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

SRGBColor colorFromHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return {0, 0, 0, 1};
    std::uint32_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) return {0, 0, 0, 1};
        value = value << 4 | std::uint32_t(digit);
    }
    auto byte = [&](int shift) { return double((value >> shift) & 0xFF) / 255.0; };
    if (text.size() == 6) return {byte(16), byte(8), byte(0), 1};
    return {byte(16), byte(8), byte(0), byte(24)};
}

}  // namespace audio::mixer
