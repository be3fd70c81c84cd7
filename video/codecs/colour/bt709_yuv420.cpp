#include "video/codecs/colour/bt709_yuv420.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

inline std::uint32_t pixelAt(const std::uint8_t* bgra, int x) {
    std::uint32_t p;
    std::memcpy(&p, bgra + 4 * static_cast<std::size_t>(x), 4);
    return p;  // B in the low byte (little-endian)
}

// One source row: its luma (when wanted) and the sums of each column pair's
// B, G and R (the last column repeated at an odd width). Whole 32-bit pixel
// loads and plain arrays, so the compiler vectorises both loops.
struct PairSums {
    std::vector<std::int32_t> b, g, r;
    void resize(int chromaWidth) {
        b.resize(static_cast<std::size_t>(chromaWidth));
        g.resize(b.size());
        r.resize(b.size());
    }
};

// One chroma row's working arrays.
struct ChromaScratch {
    std::vector<std::int32_t> b, g, r;
    std::vector<std::uint8_t> u, v;
    explicit ChromaScratch(int chromaWidth)
        : b(static_cast<std::size_t>(chromaWidth)), g(b.size()), r(b.size()), u(b.size()), v(b.size()) {}
};

void lumaRow(const std::uint8_t* bgra, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = pixelAt(bgra, x);
        const int b = int(p & 0xFF), g = int((p >> 8) & 0xFF), r = int((p >> 16) & 0xFF);
        // Non-negative and at most 219 + 16: no clamp needed.
        out[x] = static_cast<std::uint8_t>(((kYR * r + kYG * g + kYB * b + (1 << 15)) >> 16) + 16);
    }
}

void pairSumsRow(const std::uint8_t* bgra, int width, PairSums& sums) {
    const int pairs = width / 2;
    for (int cx = 0; cx < pairs; ++cx) {
        const std::uint32_t p = pixelAt(bgra, 2 * cx), q = pixelAt(bgra, 2 * cx + 1);
        sums.b[std::size_t(cx)] = int(p & 0xFF) + int(q & 0xFF);
        sums.g[std::size_t(cx)] = int((p >> 8) & 0xFF) + int((q >> 8) & 0xFF);
        sums.r[std::size_t(cx)] = int((p >> 16) & 0xFF) + int((q >> 16) & 0xFF);
    }
    if (width % 2) {
        const std::uint32_t p = pixelAt(bgra, width - 1);
        sums.b[std::size_t(pairs)] = 2 * int(p & 0xFF);
        sums.g[std::size_t(pairs)] = 2 * int((p >> 8) & 0xFF);
        sums.r[std::size_t(pairs)] = 2 * int((p >> 16) & 0xFF);
    }
}

// The 1 3 3 1 weighting of one channel's pair sums over four rows.
void weightRows(const PairSums* const rows[4], const std::vector<std::int32_t> PairSums::*channel, int count,
                std::int32_t* __restrict out) {
    const std::int32_t* __restrict r0 = (rows[0]->*channel).data();
    const std::int32_t* __restrict r1 = (rows[1]->*channel).data();
    const std::int32_t* __restrict r2 = (rows[2]->*channel).data();
    const std::int32_t* __restrict r3 = (rows[3]->*channel).data();
    for (int i = 0; i < count; ++i) out[i] = r0[i] + r3[i] + 3 * (r1[i] + r2[i]);
}

// One chroma row from the pair sums of the four source rows around it:
// the weighted sums and the chroma codes in plain arrays first (so each loop
// vectorises), then stored at the layout's step.
void chromaRow(const PairSums* const rows[4], int chromaWidth, ChromaScratch& scratch, std::uint8_t* cb,
               std::uint8_t* cr, int step) {
    constexpr int half = 1 << (kChromaShift - 1);
    std::int32_t* __restrict b = scratch.b.data();
    std::int32_t* __restrict g = scratch.g.data();
    std::int32_t* __restrict r = scratch.r.data();
    weightRows(rows, &PairSums::b, chromaWidth, b);
    weightRows(rows, &PairSums::g, chromaWidth, g);
    weightRows(rows, &PairSums::r, chromaWidth, r);
    std::uint8_t* __restrict u = scratch.u.data();
    std::uint8_t* __restrict v = scratch.v.data();
    for (int cx = 0; cx < chromaWidth; ++cx) {
        u[cx] = clamp8(((kCbR * r[cx] + kCbG * g[cx] + kCbB * b[cx] + half) >> kChromaShift) + 128);
        v[cx] = clamp8(((kCrR * r[cx] + kCrG * g[cx] + kCrB * b[cx] + half) >> kChromaShift) + 128);
    }
    if (step == 1) {
        std::memcpy(cb, u, static_cast<std::size_t>(chromaWidth));
        std::memcpy(cr, v, static_cast<std::size_t>(chromaWidth));
        return;
    }
    for (int cx = 0; cx < chromaWidth; ++cx) {
        cb[cx * step] = u[cx];
        cr[cx * step] = v[cx];
    }
}

// Chroma rows [first, end) and the luma rows they cover. Source rows
// 2 first - 1 .. 2 end (clamped) are summed once each, through a ring of four.
void convertChromaRows(const BgraPicture& source, const Yuv420Planes& out, int firstChromaRow, int endChromaRow) {
    const int chromaWidth = (source.width + 1) / 2;
    const auto row = [&](int y) {
        return source.data + static_cast<std::size_t>(std::clamp(y, 0, source.height - 1)) * source.stride;
    };
    PairSums ring[4];
    for (auto& sums : ring) sums.resize(chromaWidth);
    ChromaScratch scratch(chromaWidth);
    const auto sumsOf = [&](int y) -> PairSums& { return ring[static_cast<std::size_t>((y + 4) % 4)]; };
    // The two rows above the band's first chroma row.
    for (int y = 2 * firstChromaRow - 1; y < 2 * firstChromaRow + 1; ++y) pairSumsRow(row(y), source.width, sumsOf(y));
    for (int cy = firstChromaRow; cy < endChromaRow; ++cy) {
        for (int y = 2 * cy; y < std::min(2 * cy + 2, source.height); ++y)
            lumaRow(row(y), source.width, out.luma + static_cast<std::size_t>(y) * out.lumaStride);
        for (int y = 2 * cy + 1; y < 2 * cy + 3; ++y) pairSumsRow(row(y), source.width, sumsOf(y));
        const PairSums* rows[4] = {&sumsOf(2 * cy - 1), &sumsOf(2 * cy), &sumsOf(2 * cy + 1), &sumsOf(2 * cy + 2)};
        const std::size_t offset = static_cast<std::size_t>(cy) * out.chromaStride;
        chromaRow(rows, chromaWidth, scratch, out.cb + offset, out.cr + offset, out.chromaStep);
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
