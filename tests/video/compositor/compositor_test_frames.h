#pragma once
// Small frames for the compositor tests: BGRA surfaces and pictures filled by
// a function of the pixel, and reads of single pixels.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/image/bgra_image.h"
#include "platform/surface/surface.h"

namespace compositor_test {

using Pixel = std::array<int, 4>;  // B, G, R, A
using Fill = std::function<Pixel(int x, int y)>;

inline std::shared_ptr<platform::surface::Surface> surface(int width, int height, const Fill& fill) {
    auto made = platform::surface::Surface::create(std::uint32_t(width), std::uint32_t(height),
                                                   platform::surface::PixelFormat::bgra);
    if (!made) return nullptr;
    auto surface = *made;
    std::uint8_t* data = surface->beginWrite();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Pixel p = fill(x, y);
            std::uint8_t* at = data + std::size_t(y) * surface->plane(0).bytesPerRow + std::size_t(x) * 4;
            for (int c = 0; c < 4; ++c) at[c] = std::uint8_t(p[std::size_t(c)]);
        }
    surface->endWrite();
    return surface;
}

inline platform::image::BgraImage image(int width, int height, const Fill& fill) {
    platform::image::BgraImage picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Pixel p = fill(x, y);
            for (int c = 0; c < 4; ++c) picture.row(y)[x * 4 + c] = std::uint8_t(p[std::size_t(c)]);
        }
    return picture;
}

inline Pixel at(const platform::surface::Surface& surface, int x, int y) {
    auto view = surface.front();
    const std::uint8_t* p = surface.planeData(view, 0) + std::size_t(y) * surface.plane(0).bytesPerRow + std::size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline platform::image::BgraImage toImage(const platform::surface::Surface& surface) {
    return image(int(surface.width()), int(surface.height()), [&](int x, int y) { return at(surface, x, y); });
}

inline Fill solid(Pixel p) {
    return [p](int, int) { return p; };
}

}  // namespace compositor_test
