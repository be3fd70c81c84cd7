// The CPU drawing of the compositor: whole frames drawn in bands leave no row
// out and blend every pixel by the premultiplied over; draws that miss the
// target touch nothing.
#include "video/compositor/compositor_draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace compositor_draw {
namespace {

struct Buffer {
    int width, height;
    std::vector<std::uint8_t> pixels;
    Buffer(int w, int h, std::uint8_t value) : width(w), height(h), pixels(std::size_t(w) * h * 4, value) {}
    Target target() { return {pixels.data(), width, height, std::size_t(width) * 4}; }
    Picture picture() const { return {pixels.data(), width, height, std::size_t(width) * 4}; }
    std::uint8_t* at(int x, int y) { return &pixels[(std::size_t(y) * width + x) * 4]; }
};

TEST(CompositorDraw, WholeFrameOverBlendsEveryPixel) {
    const int w = 1920, h = 1080;
    Buffer camera(w, h, 0), overlay(w, h, 0), frame(w, h, 7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* c = camera.at(x, y);
            c[0] = std::uint8_t(x), c[1] = std::uint8_t(y), c[2] = std::uint8_t(x + y), c[3] = 255;
            // Clear, opaque and half-covered pixels in stripes.
            const int kind = (x + 3 * y) % 3;
            std::uint8_t* o = overlay.at(x, y);
            if (kind == 1) o[0] = 10, o[1] = 20, o[2] = 30, o[3] = 255;
            if (kind == 2) o[0] = 40, o[1] = 0, o[2] = 60, o[3] = 128;
        }
    draw(frame.target(), camera.picture(), 0, 0, w, h, Mode::copy);
    draw(frame.target(), overlay.picture(), 0, 0, w, h, Mode::sourceOver);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* c = camera.at(x, y);
            const std::uint8_t* o = overlay.at(x, y);
            const std::uint8_t* f = frame.at(x, y);
            for (int i = 0; i < 4; ++i) {
                const int expected = o[i] + (c[i] * (255 - o[3]) + 127) / 255;
                ASSERT_EQ(f[i], expected) << x << "," << y << " channel " << i;
            }
        }
}

TEST(CompositorDraw, ScaledWholeFrameLeavesNoRowUndrawn) {
    // A two-row picture stretched over a 1080p frame: every row drawn, each
    // uniform across, going from the top colour to the bottom one.
    Buffer source(2, 2, 0), frame(1920, 1080, 7);
    for (int x = 0; x < 2; ++x) {
        std::uint8_t* top = source.at(x, 0);
        std::uint8_t* bottom = source.at(x, 1);
        top[2] = top[3] = 255;
        bottom[0] = bottom[3] = 255;
    }
    draw(frame.target(), source.picture(), 0, 0, 1920, 1080, Mode::copy);
    int lastRed = 256;
    for (int y = 0; y < 1080; ++y) {
        const std::uint8_t* first = frame.at(0, y);
        ASSERT_EQ(first[3], 255) << "row " << y;
        ASSERT_LE(first[2], lastRed) << "row " << y;
        lastRed = first[2];
        for (int x = 1; x < 1920; x += 97) ASSERT_EQ(std::memcmp(frame.at(x, y), first, 4), 0) << x << "," << y;
    }
    EXPECT_EQ(frame.at(0, 0)[2], 255);
    EXPECT_EQ(frame.at(0, 1079)[0], 255);
}

TEST(CompositorDraw, DrawsOutsideTheTargetTouchNothing) {
    Buffer source(8, 8, 200), frame(16, 16, 7);
    for (const auto& [x, y] : {std::pair{20, 0}, std::pair{-8, 0}, std::pair{0, 16}, std::pair{0, -30}}) {
        draw(frame.target(), source.picture(), x, y, 8, 8, Mode::copy);
        draw(frame.target(), source.picture(), x, y, 8, 8, Mode::sourceOver);
        draw(frame.target(), source.picture(), x, y, 4, 4, Mode::copy);
    }
    for (std::uint8_t v : frame.pixels) ASSERT_EQ(v, 7);
}

}  // namespace
}  // namespace compositor_draw
