#pragma once
// Renders through the real GPU path (llvmpipe) and reads pixels back.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "overlay/engine/metal_render_context.h"
#include "platform/image/png_encode.h"
#include "platform/paths/paths.h"

namespace overlay_test {

inline std::filesystem::path artifactsDir() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "feltcast-test-artifacts";
    if (const char* env = std::getenv("FC_TEST_ARTIFACTS_DIR"); env && *env) dir = env;
    else
        for (auto at = platform::paths::executable().parent_path(); !at.empty() && at != at.root_path();
             at = at.parent_path())
            if (std::filesystem::exists(at / "CMakeCache.txt")) {
                dir = at / "test-artifacts";
                break;
            }
    std::filesystem::create_directories(dir);
    return dir;
}

// The current frame of a BGRA surface.
inline platform::image::BgraImage readSurface(const platform::surface::Surface& surface) {
    platform::image::BgraImage image;
    image.width = int(surface.width());
    image.height = int(surface.height());
    image.pixels.resize(surface.frameBytes());
    surface.copyFrame(image.pixels.data());
    return image;
}

inline std::array<uint8_t, 4> pixel(const platform::image::BgraImage& image, int x, int y) {
    const uint8_t* p = image.row(y) + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline void savePng(const platform::image::BgraImage& image, const std::string& name) {
    auto written = platform::image::writePngFile(artifactsDir() / name, image);
    EXPECT_TRUE(written.ok()) << written.error();
}

struct QuadVertex {
    float x, y, u, v, r, g, b, a;
};
inline std::vector<QuadVertex> quad(float x0, float y0, float x1, float y1, std::array<float, 4> c) {
    auto v = [&](float x, float y, float u, float w) { return QuadVertex{x, y, u, w, c[0], c[1], c[2], c[3]}; };
    return {v(x0, y0, 0, 0), v(x1, y0, 1, 0), v(x0, y1, 0, 1), v(x1, y0, 1, 0), v(x1, y1, 1, 1), v(x0, y1, 0, 1)};
}

}  // namespace overlay_test
