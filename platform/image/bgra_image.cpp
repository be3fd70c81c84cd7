#include "platform/image/bgra_image.h"

namespace platform::image {

void premultiplyInPlace(std::uint8_t* pixels, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, pixels += 4) {
        const unsigned a = pixels[3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) pixels[c] = static_cast<std::uint8_t>((pixels[c] * a + 127) / 255);
    }
}

void unpremultiplyInPlace(std::uint8_t* pixels, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, pixels += 4) {
        const unsigned a = pixels[3];
        if (a == 255) continue;
        if (a == 0) {
            pixels[0] = pixels[1] = pixels[2] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const unsigned v = (pixels[c] * 255u + a / 2) / a;
            pixels[c] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
        }
    }
}

}  // namespace platform::image
