// BGRA to BT.709 limited-range 4:2:0: the reference levels, agreement with
// swscale's conversion, the chroma filter at odd edges, and the same bytes
// whatever the band split or chroma layout.
#include "video/codecs/colour/bt709_yuv420.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace video::colour {
namespace {

struct Bgra {
    int width, height;
    std::vector<std::uint8_t> pixels;
    BgraPicture picture() const { return {pixels.data(), std::size_t(width) * 4, width, height}; }
    const std::uint8_t* at(int x, int y) const { return &pixels[(std::size_t(y) * width + x) * 4]; }
};

// Hard edges and single-pixel detail, where a chroma filter shows.
Bgra detailed(int width, int height) {
    Bgra frame{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
            std::uint8_t* p = &frame.pixels[(std::size_t(y) * width + x) * 4];
            const bool noisy = x % 13 == 0 || y % 7 == 3;
            p[0] = noisy ? hash & 255 : (x + y) * 2;
            p[1] = noisy ? (hash >> 8) & 255 : 200 - y;
            p[2] = noisy ? (hash >> 16) & 255 : x * 3;
            p[3] = 255;
        }
    return frame;
}

struct Planes {
    int width, height;
    std::vector<std::uint8_t> y, cb, cr;
    Planes(int w, int h)
        : width(w), height(h), y(std::size_t(w) * h), cb(std::size_t((w + 1) / 2) * ((h + 1) / 2)), cr(cb.size()) {}
    Yuv420Planes target() { return Yuv420Planes::planar(y.data(), width, cb.data(), cr.data(), (width + 1) / 2); }
};

Planes convert(const Bgra& frame, int threads) {
    Planes out(frame.width, frame.height);
    bgraToYuv420(frame.picture(), out.target(), threads);
    return out;
}

TEST(Bt709Yuv420, ReferenceLevels) {
    // B, G, R in; Y, Cb, Cr out (BT.709, limited range).
    const std::pair<std::array<int, 3>, std::array<int, 3>> cases[] = {
        {{0, 0, 0}, {16, 128, 128}},   {{255, 255, 255}, {235, 128, 128}}, {{0, 0, 255}, {63, 102, 240}},
        {{0, 255, 0}, {173, 42, 26}},  {{255, 0, 0}, {32, 240, 118}},      {{128, 128, 128}, {126, 128, 128}},
    };
    for (const auto& [bgr, yuv] : cases) {
        Bgra solid{4, 4, {}};
        for (int i = 0; i < 16; ++i) solid.pixels.insert(solid.pixels.end(), {std::uint8_t(bgr[0]), std::uint8_t(bgr[1]), std::uint8_t(bgr[2]), 255});
        const Planes out = convert(solid, 1);
        EXPECT_EQ(out.y[5], yuv[0]) << bgr[0] << "," << bgr[1] << "," << bgr[2];
        EXPECT_EQ(out.cb[3], yuv[1]) << bgr[0] << "," << bgr[1] << "," << bgr[2];
        EXPECT_EQ(out.cr[3], yuv[2]) << bgr[0] << "," << bgr[1] << "," << bgr[2];
    }
}

TEST(Bt709Yuv420, WithinOneCodeValueOfSwscale) {
    const Bgra frame = detailed(64, 36);
    const Planes ours = convert(frame, 1);
    Planes theirs(64, 36);
    SwsContext* scaler = sws_getContext(64, 36, AV_PIX_FMT_BGRA, 64, 36, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                        nullptr, nullptr);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    const std::uint8_t* in[4] = {frame.pixels.data()};
    const int inStride[4] = {64 * 4};
    std::uint8_t* planes[4] = {theirs.y.data(), theirs.cb.data(), theirs.cr.data()};
    const int strides[4] = {64, 32, 32};
    sws_scale(scaler, in, inStride, 0, 36, planes, strides);
    sws_freeContext(scaler);
    for (const auto& [a, b, name] : {std::tuple{&ours.y, &theirs.y, "Y"}, std::tuple{&ours.cb, &theirs.cb, "Cb"},
                                     std::tuple{&ours.cr, &theirs.cr, "Cr"}})
        for (std::size_t i = 0; i < a->size(); ++i)
            ASSERT_LE(std::abs(int((*a)[i]) - int((*b)[i])), 1) << name << " byte " << i;
}

// The chroma of a block at odd sizes: its two columns over rows weighted
// 1 3 3 1, with the last column and the rows beyond the picture repeated.
TEST(Bt709Yuv420, ChromaFilterRepeatsTheEdgesAtOddSizes) {
    const Bgra frame = detailed(33, 17);
    const Planes out = convert(frame, 1);
    const int cw = 17, ch = 9;
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            double mean[3] = {0, 0, 0};
            const double weights[4] = {1, 3, 3, 1};
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = std::min(2 * cx + dx, 32), y = std::clamp(2 * cy + dy - 1, 0, 16);
                    for (int c = 0; c < 3; ++c) mean[c] += weights[dy] * frame.at(x, y)[c] / 16.0;
                }
            const double luma = 0.2126 * mean[2] + 0.7152 * mean[1] + 0.0722 * mean[0];
            const double cb = 128 + 224.0 / 255.0 * (mean[0] - luma) / 1.8556;
            const double cr = 128 + 224.0 / 255.0 * (mean[2] - luma) / 1.5748;
            const std::size_t i = std::size_t(cy) * cw + cx;
            ASSERT_NEAR(out.cb[i], cb, 1.0) << cx << "," << cy;
            ASSERT_NEAR(out.cr[i], cr, 1.0) << cx << "," << cy;
        }
}

TEST(Bt709Yuv420, SameBytesForAnyBandSplitAndChromaLayout) {
    const Bgra frame = detailed(642, 362);
    const Planes one = convert(frame, 1);
    const Planes many = convert(frame, 8);
    EXPECT_EQ(one.y, many.y);
    EXPECT_EQ(one.cb, many.cb);
    EXPECT_EQ(one.cr, many.cr);

    // NV12 out of the same picture, and back into planes.
    std::vector<std::uint8_t> luma(one.y.size()), chroma(one.cb.size() * 2);
    bgraToYuv420(frame.picture(), Yuv420Planes::nv12(luma.data(), 642, chroma.data(), 2 * 321), 3);
    EXPECT_EQ(luma, one.y);
    Planes split(642, 362);
    nv12ToYuv420(luma.data(), 642, chroma.data(), 2 * 321, 642, 362, split.target());
    EXPECT_EQ(split.y, one.y);
    EXPECT_EQ(split.cb, one.cb);
    EXPECT_EQ(split.cr, one.cr);
}

}  // namespace
}  // namespace video::colour
