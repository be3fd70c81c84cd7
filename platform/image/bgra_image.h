#pragma once
// A picture in memory as the overlay draws and uploads it: four bytes per
// pixel in the order B, G, R, A (a little-endian 32-bit ARGB word, the layout
// of Cairo's ARGB32 and of a BGRA8 texture), colour premultiplied by alpha,
// rows from the top, each row exactly 4 × width bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::image {

struct BgraImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // height rows of 4 × width bytes

    std::size_t stride() const { return static_cast<std::size_t>(width) * 4; }
    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride(); }
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * stride(); }
    bool empty() const { return width <= 0 || height <= 0; }
};

// A writable window onto BGRA premultiplied pixels owned elsewhere (an image,
// a mapped surface). stride is in bytes and at least 4 × width.
struct BgraView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;

    static BgraView of(BgraImage& image) { return {image.pixels.data(), image.width, image.height, image.stride()}; }
};

// Premultiplies straight-alpha BGRA pixels in place (rounded, exact for 0 and 255).
void premultiplyInPlace(std::uint8_t* pixels, std::size_t pixelCount);
// The inverse, for encoders that store straight alpha (PNG).
void unpremultiplyInPlace(std::uint8_t* pixels, std::size_t pixelCount);

}  // namespace platform::image
