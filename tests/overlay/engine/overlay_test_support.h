#pragma once
// Shared by the overlay engine tests: the llvmpipe device, reading a texture
// back into a picture, and writing pictures for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "platform/gpu/device.h"
#include "platform/gpu/resources.h"
#include "platform/image/bgra_image.h"
#include "platform/image/png_encode.h"
#include "tests/platform/text/test_artifacts.h"

namespace overlay_test {

inline std::shared_ptr<platform::gpu::Device> device() {
    static auto made = platform::gpu::Device::create();
    if (!made) ADD_FAILURE() << "no GL device: " << made.error();
    return made ? *made : nullptr;
}

inline platform::image::BgraImage readBack(const platform::gpu::Texture& texture) {
    platform::image::BgraImage image{static_cast<int>(texture.width()), static_cast<int>(texture.height()), {}};
    image.pixels.resize(image.stride() * image.height);
    texture.getBytes(image.pixels.data(), image.stride(), {{0, 0}, {texture.width(), texture.height(), 1}});
    return image;
}

inline void writeArtifact(const std::string& name, const platform::image::BgraImage& image) {
    const auto dir = testArtifactsDir() / "overlay-engine";
    std::filesystem::create_directories(dir);
    auto written = platform::image::writePngFile(dir / name, image);
    EXPECT_TRUE(written.ok()) << name;
}

// Largest alpha of a column range (inclusive) over all rows.
inline int maxAlpha(const platform::image::BgraImage& image, int x0, int x1) {
    int best = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = x0; x <= x1; ++x) best = std::max(best, int(image.row(y)[x * 4 + 3]));
    return best;
}

}  // namespace overlay_test
