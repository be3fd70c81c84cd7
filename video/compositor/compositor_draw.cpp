#include "video/compositor/compositor_draw.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/dispatch/concurrent_perform.h"

namespace compositor_draw {
namespace {

inline void blendPixel(std::uint8_t* d, const std::uint32_t s[4], Mode mode, std::uint32_t alpha256) {
    std::uint32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = (s[i] * alpha256 + 128) >> 8;
    if (mode == Mode::copy) {
        for (int i = 0; i < 4; ++i) d[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(c[i], 255));
        return;
    }
    const std::uint32_t inverse = 255 - std::min<std::uint32_t>(c[3], 255);
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t v = c[i] + (d[i] * inverse + 127) / 255;
        d[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(v, 255));
    }
}

// One draw, clipped to the target: rows [yStart, yEnd), columns [xStart, xEnd).
struct Span {
    const Target& target;
    const Picture& source;
    int x0, y0, w, h;
    int xStart, xEnd, yStart, yEnd;
    Mode mode;
    std::uint32_t alpha256;
};

void copyRows(const Span& d, int firstRow, int endRow) {
    for (int y = firstRow; y < endRow; ++y)
        std::memcpy(d.target.data + static_cast<std::size_t>(y) * d.target.stride + 4 * static_cast<std::size_t>(d.xStart),
                    d.source.data + static_cast<std::size_t>(y - d.y0) * d.source.stride +
                        4 * static_cast<std::size_t>(d.xStart - d.x0),
                    4 * static_cast<std::size_t>(d.xEnd - d.xStart));
}

void sameSizeRows(const Span& d, int firstRow, int endRow) {
    const bool whole = d.alpha256 >= 256;
    for (int y = firstRow; y < endRow; ++y) {
        std::uint8_t* row = d.target.data + static_cast<std::size_t>(y) * d.target.stride;
        const std::uint8_t* src = d.source.data + static_cast<std::size_t>(y - d.y0) * d.source.stride;
        for (int x = d.xStart; x < d.xEnd; ++x) {
            const std::uint8_t* p = src + 4 * (x - d.x0);
            // The blend's own results, without its arithmetic: a clear pixel
            // over leaves the target as it is, an opaque one at full alpha
            // replaces it.
            if (d.mode == Mode::sourceOver && (p[0] | p[1] | p[2] | p[3]) == 0) continue;
            if (whole && p[3] == 255 && d.mode == Mode::sourceOver) {
                std::memcpy(row + 4 * x, p, 4);
                continue;
            }
            const std::uint32_t s[4] = {p[0], p[1], p[2], p[3]};
            blendPixel(row + 4 * x, s, d.mode, d.alpha256);
        }
    }
}

void scaledRows(const Span& d, int firstRow, int endRow) {
    // Source position of a target pixel centre, in 16.16 fixed point.
    const std::int64_t stepX = (static_cast<std::int64_t>(d.source.width) << 16) / d.w;
    const std::int64_t stepY = (static_cast<std::int64_t>(d.source.height) << 16) / d.h;
    for (int y = firstRow; y < endRow; ++y) {
        std::uint8_t* row = d.target.data + static_cast<std::size_t>(y) * d.target.stride;
        const std::int64_t sy = std::max<std::int64_t>(0, (y - d.y0) * stepY + stepY / 2 - 32768);
        const int sy0 = std::min(d.source.height - 1, static_cast<int>(sy >> 16));
        const int sy1 = std::min(d.source.height - 1, sy0 + 1);
        const std::uint32_t fy = static_cast<std::uint32_t>((sy >> 8) & 0xFF);
        const std::uint8_t* r0 = d.source.data + static_cast<std::size_t>(sy0) * d.source.stride;
        const std::uint8_t* r1 = d.source.data + static_cast<std::size_t>(sy1) * d.source.stride;
        for (int x = d.xStart; x < d.xEnd; ++x) {
            const std::int64_t sx = std::max<std::int64_t>(0, (x - d.x0) * stepX + stepX / 2 - 32768);
            const int sx0 = std::min(d.source.width - 1, static_cast<int>(sx >> 16));
            const int sx1 = std::min(d.source.width - 1, sx0 + 1);
            const std::uint32_t fx = static_cast<std::uint32_t>((sx >> 8) & 0xFF);
            std::uint32_t s[4];
            for (int i = 0; i < 4; ++i) {
                const std::uint32_t top = r0[4 * sx0 + i] * (256 - fx) + r0[4 * sx1 + i] * fx;
                const std::uint32_t bottom = r1[4 * sx0 + i] * (256 - fx) + r1[4 * sx1 + i] * fx;
                s[i] = (top * (256 - fy) + bottom * fy + 32768) >> 16;
            }
            blendPixel(row + 4 * x, s, d.mode, d.alpha256);
        }
    }
}

// A whole 1080p frame is 2 Mpx: in bands on a few threads it leaves the
// frame period to the encoder. Small draws stay on the caller.
constexpr int kBandThreads = 4;
constexpr std::int64_t kPixelsPerBand = 1 << 17;

void inBands(int firstRow, int endRow, int width, const std::function<void(int, int)>& rows) {
    if (endRow <= firstRow) return;
    const int count = endRow - firstRow;
    const std::int64_t pixels = std::int64_t(count) * std::max(width, 0);
    const int bands = static_cast<int>(std::clamp<std::int64_t>(pixels / kPixelsPerBand, 1, count));
    platform::dispatch::concurrentPerform(bands, kBandThreads, [&](int band) {
        rows(firstRow + count * band / bands, firstRow + count * (band + 1) / bands);
    });
}

}  // namespace

void fill(const Target& target, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
    inBands(0, target.height, target.width, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            std::uint8_t* row = target.data + static_cast<std::size_t>(y) * target.stride;
            for (int x = 0; x < target.width; ++x) {
                row[4 * x] = b;
                row[4 * x + 1] = g;
                row[4 * x + 2] = r;
                row[4 * x + 3] = a;
            }
        }
    });
}

void draw(const Target& target, const Picture& source, int x0, int y0, int w, int h, Mode mode, float alpha) {
    if (!target.data || !source.data || w <= 0 || h <= 0 || source.width <= 0 || source.height <= 0) return;
    const std::uint32_t alpha256 = static_cast<std::uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 256.0f + 0.5f);
    const Span span{target, source, x0, y0, w, h, std::max(0, x0), std::min(target.width, x0 + w),
                    std::max(0, y0), std::min(target.height, y0 + h), mode, alpha256};
    if (span.xEnd <= span.xStart || span.yEnd <= span.yStart) return;
    const bool sameSize = w == source.width && h == source.height;
    void (*rows)(const Span&, int, int) = !sameSize                                ? scaledRows
                                          : mode == Mode::copy && alpha256 >= 256 ? copyRows
                                                                                  : sameSizeRows;
    inBands(span.yStart, span.yEnd, span.xEnd - span.xStart,
            [&](int firstRow, int endRow) { rows(span, firstRow, endRow); });
}

}  // namespace compositor_draw
