// Delay-mode converters: BT.709 video-range round trips at odd sizes, the
// pass-through of other formats, pool reuse and failure counting.
#include "video/compositor/delay_pixel_converters.h"

#include <gtest/gtest.h>

#include "tests/video/compositor/compositor_test_frames.h"

namespace video {
namespace {

using namespace compositor_test;

TEST(DelayPixelConverters, RoundTripWithinToleranceAtOddSizes) {
    for (auto [w, h] : {std::pair{33, 17}, std::pair{1, 1}, std::pair{64, 36}}) {
        // Smooth content (chroma is shared by 2 × 2 blocks).
        auto input = surface(w, h, [](int x, int y) { return Pixel{40 + 2 * y, 90 + x, 160 - x, 255}; });
        YUVToBGRAConverter back("test");
        BGRAToYUVConverter in;
        auto held = in.convert(input);
        ASSERT_TRUE(held) << w << "x" << h;
        EXPECT_EQ(held->pixelFormat(), platform::surface::PixelFormat::nv12);
        auto out = back.convert(held);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->width(), std::uint32_t(w));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Pixel a = at(*input, x, y), b = at(*out, x, y);
                for (std::size_t c = 0; c < 3; ++c) ASSERT_NEAR(a[c], b[c], 4) << x << "," << y << " c" << c;
                ASSERT_EQ(b[3], 255);
            }
    }
}

TEST(DelayPixelConverters, Bt709VideoRangeLevels) {
    BGRAToYUVConverter in;
    const std::pair<Pixel, std::array<int, 3>> cases[] = {
        {{0, 0, 0, 255}, {16, 128, 128}},
        {{255, 255, 255, 255}, {235, 128, 128}},
        {{0, 0, 255, 255}, {63, 102, 240}},  // pure red: Y 63, Cb 102, Cr 240
    };
    for (const auto& [pixel, yuv] : cases) {
        auto held = in.convert(surface(2, 2, solid(pixel)));
        ASSERT_TRUE(held);
        auto view = held->front();
        const std::uint8_t* y = held->planeData(view, 0);
        const std::uint8_t* c = held->planeData(view, 1);
        EXPECT_NEAR(y[0], yuv[0], 1);
        EXPECT_NEAR(c[0], yuv[1], 1);
        EXPECT_NEAR(c[1], yuv[2], 1);
    }
}

TEST(DelayPixelConverters, OtherFormatsPassThroughAndPoolsFollowTheSize) {
    YUVToBGRAConverter back("test");
    auto bgra = surface(8, 8, solid({1, 2, 3, 255}));
    EXPECT_EQ(back.convert(bgra), bgra);  // the same frame, untouched

    BGRAToYUVConverter in;
    const platform::surface::Surface* first = nullptr;
    {
        auto held = in.convert(bgra);
        ASSERT_TRUE(held);
        first = held.get();
    }
    EXPECT_EQ(in.convert(bgra).get(), first);  // same size: the pool's frame again
    auto other = in.convert(surface(10, 6, solid({1, 2, 3, 255})));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->width(), 10u);
    EXPECT_EQ(in.failures(), 0);
    // Only BGRA goes in.
    EXPECT_FALSE(in.convert(other));
    EXPECT_EQ(in.failures(), 1);
}

TEST(DelayPixelConverters, FailuresOnlyGrow) {
    YUVToBGRAConverter back("program");
    for (int i = 0; i < 600; ++i) back.noteFailure();
    EXPECT_EQ(back.failures(), 600);
    EXPECT_EQ(back.label(), "program");
    EXPECT_EQ(&YUVToBGRAConverter::program(), &YUVToBGRAConverter::program());
    EXPECT_NE(&YUVToBGRAConverter::program(), &YUVToBGRAConverter::taps());
}

TEST(DelayPixelConverters, HoldsYUVUnlessBgraIsExactlyOne) {
    EXPECT_TRUE(delayHoldsYUVFor(nullptr));
    EXPECT_TRUE(delayHoldsYUVFor("0"));
    EXPECT_TRUE(delayHoldsYUVFor("true"));
    EXPECT_FALSE(delayHoldsYUVFor("1"));
}

}  // namespace
}  // namespace video
