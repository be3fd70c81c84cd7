#include "video/compositor/compositor_draw.h"

#include <algorithm>
#include <cstring>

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

}  // namespace

void fill(const Target& target, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
    for (int y = 0; y < target.height; ++y) {
        std::uint8_t* row = target.data + static_cast<std::size_t>(y) * target.stride;
        for (int x = 0; x < target.width; ++x) {
            row[4 * x] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = a;
        }
    }
}

void draw(const Target& target, const Picture& source, int x0, int y0, int w, int h, Mode mode, float alpha) {
    if (!target.data || !source.data || w <= 0 || h <= 0 || source.width <= 0 || source.height <= 0) return;
    const std::uint32_t alpha256 = static_cast<std::uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 256.0f + 0.5f);
    const int xStart = std::max(0, x0), xEnd = std::min(target.width, x0 + w);
    const int yStart = std::max(0, y0), yEnd = std::min(target.height, y0 + h);
    const bool sameSize = w == source.width && h == source.height;
    if (sameSize && mode == Mode::copy && alpha256 >= 256) {
        for (int y = yStart; y < yEnd; ++y)
            std::memcpy(target.data + static_cast<std::size_t>(y) * target.stride + 4 * static_cast<std::size_t>(xStart),
                        source.data + static_cast<std::size_t>(y - y0) * source.stride +
                            4 * static_cast<std::size_t>(xStart - x0),
                        4 * static_cast<std::size_t>(xEnd - xStart));
        return;
    }
    // Source position of a target pixel centre, in 16.16 fixed point.
    const std::int64_t stepX = (static_cast<std::int64_t>(source.width) << 16) / w;
    const std::int64_t stepY = (static_cast<std::int64_t>(source.height) << 16) / h;
    for (int y = yStart; y < yEnd; ++y) {
        std::uint8_t* row = target.data + static_cast<std::size_t>(y) * target.stride;
        if (sameSize) {
            const std::uint8_t* src = source.data + static_cast<std::size_t>(y - y0) * source.stride;
            const bool whole = alpha256 >= 256;
            for (int x = xStart; x < xEnd; ++x) {
                const std::uint8_t* p = src + 4 * (x - x0);
                // The blend's own results, without its arithmetic: a clear
                // pixel over leaves the target as it is, an opaque one at full
                // alpha replaces it.
                if (mode == Mode::sourceOver && (p[0] | p[1] | p[2] | p[3]) == 0) continue;
                if (whole && p[3] == 255 && mode == Mode::sourceOver) {
                    std::memcpy(row + 4 * x, p, 4);
                    continue;
                }
                const std::uint32_t s[4] = {p[0], p[1], p[2], p[3]};
                blendPixel(row + 4 * x, s, mode, alpha256);
            }
            continue;
        }
        const std::int64_t sy = std::max<std::int64_t>(0, (y - y0) * stepY + stepY / 2 - 32768);
        const int sy0 = std::min(source.height - 1, static_cast<int>(sy >> 16));
        const int sy1 = std::min(source.height - 1, sy0 + 1);
        const std::uint32_t fy = static_cast<std::uint32_t>((sy >> 8) & 0xFF);
        const std::uint8_t* r0 = source.data + static_cast<std::size_t>(sy0) * source.stride;
        const std::uint8_t* r1 = source.data + static_cast<std::size_t>(sy1) * source.stride;
        for (int x = xStart; x < xEnd; ++x) {
            const std::int64_t sx = std::max<std::int64_t>(0, (x - x0) * stepX + stepX / 2 - 32768);
            const int sx0 = std::min(source.width - 1, static_cast<int>(sx >> 16));
            const int sx1 = std::min(source.width - 1, sx0 + 1);
            const std::uint32_t fx = static_cast<std::uint32_t>((sx >> 8) & 0xFF);
            std::uint32_t s[4];
            for (int i = 0; i < 4; ++i) {
                const std::uint32_t top = r0[4 * sx0 + i] * (256 - fx) + r0[4 * sx1 + i] * fx;
                const std::uint32_t bottom = r1[4 * sx0 + i] * (256 - fx) + r1[4 * sx1 + i] * fx;
                s[i] = (top * (256 - fy) + bottom * fy + 32768) >> 16;
            }
            blendPixel(row + 4 * x, s, mode, alpha256);
        }
    }
}

}  // namespace compositor_draw
