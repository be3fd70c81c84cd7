#include "video/codecs/colour/bt709_yuv420.h"

#include <algorithm>
#include <cstring>

#include "platform/dispatch/concurrent_perform.h"

namespace video::colour {

namespace {

// BT.709, video range, in 16.16 fixed point for 8-bit channels.
constexpr int fixed(double v) { return int(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }
constexpr double kKr = 0.2126, kKb = 0.0722, kKg = 1.0 - kKr - kKb;
constexpr double kYScale = 219.0 / 255.0, kCScale = 224.0 / 255.0;
constexpr int kYR = fixed(kKr * kYScale), kYG = fixed(kKg * kYScale), kYB = fixed(kKb * kYScale);
constexpr int kCbR = fixed(-kKr / (2 * (1 - kKb)) * kCScale), kCbG = fixed(-kKg / (2 * (1 - kKb)) * kCScale),
              kCbB = fixed(0.5 * kCScale);
constexpr int kCrR = fixed(0.5 * kCScale), kCrG = fixed(-kKg / (2 * (1 - kKr)) * kCScale),
              kCrB = fixed(-kKb / (2 * (1 - kKr)) * kCScale);
constexpr int kRY = fixed(255.0 / 219.0);
constexpr int kRCr = fixed(255.0 / 224.0 * 2 * (1 - kKr));
constexpr int kGCb = fixed(-255.0 / 224.0 * 2 * (1 - kKb) * kKb / kKg);
constexpr int kGCr = fixed(-255.0 / 224.0 * 2 * (1 - kKr) * kKr / kKg);
constexpr int kBCb = fixed(255.0 / 224.0 * 2 * (1 - kKb));
// The chroma sums carry weight 16 (two columns, rows weighted 1 3 3 1).
constexpr int kChromaShift = 16 + 4;

inline std::uint8_t clamp8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

void lumaRow(const std::uint8_t* bgra, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        const int b = bgra[4 * x], g = bgra[4 * x + 1], r = bgra[4 * x + 2];
        // Non-negative and at most 219 + 16: no clamp needed.
        out[x] = static_cast<std::uint8_t>(((kYR * r + kYG * g + kYB * b + (1 << 15)) >> 16) + 16);
    }
}

// One chroma row from the four source rows around it.
void chromaRow(const std::uint8_t* const rows[4], int width, const Yuv420Planes& out, std::uint8_t* cb,
               std::uint8_t* cr) {
    const int chromaWidth = (width + 1) / 2;
    for (int cx = 0; cx < chromaWidth; ++cx) {
        const int x0 = 8 * cx, x1 = 4 * std::min(2 * cx + 1, width - 1);
        int s[3] = {0, 0, 0};  // b, g, r
        for (int i = 0; i < 3; ++i) {
            const int outer = rows[0][x0 + i] + rows[0][x1 + i] + rows[3][x0 + i] + rows[3][x1 + i];
            const int inner = rows[1][x0 + i] + rows[1][x1 + i] + rows[2][x0 + i] + rows[2][x1 + i];
            s[i] = outer + 3 * inner;
        }
        constexpr int half = 1 << (kChromaShift - 1);
        const int u = (kCbR * s[2] + kCbG * s[1] + kCbB * s[0] + half) >> kChromaShift;
        const int v = (kCrR * s[2] + kCrG * s[1] + kCrB * s[0] + half) >> kChromaShift;
        cb[cx * out.chromaStep] = clamp8(u + 128);
        cr[cx * out.chromaStep] = clamp8(v + 128);
    }
}

void convertChromaRows(const BgraPicture& source, const Yuv420Planes& out, int firstChromaRow, int endChromaRow) {
    const auto row = [&](int y) {
        return source.data + static_cast<std::size_t>(std::clamp(y, 0, source.height - 1)) * source.stride;
    };
    for (int cy = firstChromaRow; cy < endChromaRow; ++cy) {
        for (int y = 2 * cy; y < std::min(2 * cy + 2, source.height); ++y)
            lumaRow(row(y), source.width, out.luma + static_cast<std::size_t>(y) * out.lumaStride);
        const std::uint8_t* rows[4] = {row(2 * cy - 1), row(2 * cy), row(2 * cy + 1), row(2 * cy + 2)};
        const std::size_t offset = static_cast<std::size_t>(cy) * out.chromaStride;
        chromaRow(rows, source.width, out, out.cb + offset, out.cr + offset);
    }
}

}  // namespace

void bgraToYuv420(const BgraPicture& source, const Yuv420Planes& out, int threads) {
    if (!source.data || source.width <= 0 || source.height <= 0) return;
    const int chromaRows = (source.height + 1) / 2;
    // Bands of at least 16 chroma rows, a few per thread so a slow thread
    // does not hold the frame back.
    const int bands = std::clamp(std::min(chromaRows / 16, 4 * std::max(threads, 1)), 1, chromaRows);
    platform::dispatch::concurrentPerform(bands, threads, [&](int band) {
        convertChromaRows(source, out, chromaRows * band / bands, chromaRows * (band + 1) / bands);
    });
}

void nv12ToYuv420(const std::uint8_t* luma, std::size_t lumaStride, const std::uint8_t* chroma,
                  std::size_t chromaStride, int width, int height, const Yuv420Planes& out) {
    for (int y = 0; y < height; ++y)
        std::memcpy(out.luma + static_cast<std::size_t>(y) * out.lumaStride, luma + static_cast<std::size_t>(y) * lumaStride,
                    static_cast<std::size_t>(width));
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    for (int cy = 0; cy < chromaHeight; ++cy) {
        const std::uint8_t* in = chroma + static_cast<std::size_t>(cy) * chromaStride;
        std::uint8_t* cb = out.cb + static_cast<std::size_t>(cy) * out.chromaStride;
        std::uint8_t* cr = out.cr + static_cast<std::size_t>(cy) * out.chromaStride;
        if (out.chromaStep == 2 && cr == cb + 1) {
            std::memcpy(cb, in, 2 * static_cast<std::size_t>(chromaWidth));
            continue;
        }
        for (int cx = 0; cx < chromaWidth; ++cx) {
            cb[cx * out.chromaStep] = in[2 * cx];
            cr[cx * out.chromaStep] = in[2 * cx + 1];
        }
    }
}

void nv12ToBgra(const std::uint8_t* luma, std::size_t lumaStride, const std::uint8_t* chroma, std::size_t chromaStride,
                int width, int height, std::uint8_t* bgra, std::size_t bgraStride) {
    constexpr int half = 1 << 15;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* yRow = luma + static_cast<std::size_t>(y) * lumaStride;
        const std::uint8_t* cRow = chroma + static_cast<std::size_t>(y / 2) * chromaStride;
        std::uint8_t* o = bgra + static_cast<std::size_t>(y) * bgraStride;
        for (int x = 0; x < width; ++x) {
            const int l = (int(yRow[x]) - 16) * kRY;
            const int cb = int(cRow[(x / 2) * 2]) - 128;
            const int cr = int(cRow[(x / 2) * 2 + 1]) - 128;
            o[x * 4 + 0] = clamp8((l + kBCb * cb + half) >> 16);
            o[x * 4 + 1] = clamp8((l + kGCb * cb + kGCr * cr + half) >> 16);
            o[x * 4 + 2] = clamp8((l + kRCr * cr + half) >> 16);
            o[x * 4 + 3] = 255;
        }
    }
}

}  // namespace video::colour
