#pragma once
// Hex colour texts as the mixer panel and the HUD styles write them.
#include <string_view>

namespace audio::mixer {

// An sRGB colour, each channel 0...1, not premultiplied.
struct SRGBColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const SRGBColor&, const SRGBColor&) = default;
};

// "#rrggbb" or "rrggbb" (alpha 1), "aarrggbb" with alpha first; the "#" is
// optional and digits may be either case. Any other text gives opaque black.
SRGBColor colorFromHex(std::string_view text);

}  // namespace audio::mixer
