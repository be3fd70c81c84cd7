#pragma once
// BGRA to 8-bit 4:2:0 YUV and back, BT.709 in limited (video) range: the form the
// program encoder and the delay buffer take frames in. Luma is per pixel;
// each chroma pair stands for a 2x2 block and is taken from the block's two
// columns over four rows weighted 1 3 3 1 (edges repeated), the filter the
// GPU path's YUV pass uses, so the CPU and GPU paths give the same picture.
// Any width and height; the chroma planes are half of each, rounded up.
//
// swscale serves the same conversion but takes ~18 ms a 1080p frame on one
// core of the program machine (its generic path, for BT.709 input), more
// than half the frame period; this runs in row bands on several threads.
#include <cstddef>
#include <cstdint>

namespace video::colour {

// Where the planes go. NV12 interleaves the chroma pair (cr = cb + 1, step 2);
// planar I420 has cb and cr in planes of their own (step 1).
struct Yuv420Planes {
    std::uint8_t* luma = nullptr;
    std::size_t lumaStride = 0;
    std::uint8_t* cb = nullptr;
    std::uint8_t* cr = nullptr;
    std::size_t chromaStride = 0;
    int chromaStep = 1;

    static Yuv420Planes nv12(std::uint8_t* luma, std::size_t lumaStride, std::uint8_t* chroma, std::size_t chromaStride) {
        return {luma, lumaStride, chroma, chroma + 1, chromaStride, 2};
    }
    static Yuv420Planes planar(std::uint8_t* luma, std::size_t lumaStride, std::uint8_t* cb, std::uint8_t* cr,
                               std::size_t chromaStride) {
        return {luma, lumaStride, cb, cr, chromaStride, 1};
    }
};

struct BgraPicture {
    const std::uint8_t* data = nullptr;
    std::size_t stride = 0;
    int width = 0;
    int height = 0;
};

// Converts the whole picture; `threads` bounds the threads used (the caller's
// included).
void bgraToYuv420(const BgraPicture& source, const Yuv420Planes& out, int threads = 1);

// NV12 planes into `out` (a copy, or the chroma pairs split into planes).
void nv12ToYuv420(const std::uint8_t* luma, std::size_t lumaStride, const std::uint8_t* chroma,
                  std::size_t chromaStride, int width, int height, const Yuv420Planes& out);

// NV12 planes back to opaque BGRA (chroma repeated over its 2x2 block).
void nv12ToBgra(const std::uint8_t* luma, std::size_t lumaStride, const std::uint8_t* chroma, std::size_t chromaStride,
                int width, int height, std::uint8_t* bgra, std::size_t bgraStride);

}  // namespace video::colour
