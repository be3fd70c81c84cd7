#include "overlay/renderer/draw_coverage.h"

#include <algorithm>
#include <cmath>

namespace overlay::renderer {

namespace {

constexpr std::int64_t kTile = 32;            // present pixels
constexpr double kWorthLimitingBelow = 0.85;  // share of the surface

}  // namespace

std::optional<std::vector<PresentRect>> presentCoverage(const std::vector<OverlayDraw>& draws, double renderWidth,
                                                        double renderHeight, std::int64_t presentWidth,
                                                        std::int64_t presentHeight) {
    if (presentWidth <= 0 || presentHeight <= 0 || !(renderWidth > 0) || !(renderHeight > 0)) return std::nullopt;
    const std::int64_t columns = (presentWidth + kTile - 1) / kTile, rows = (presentHeight + kTile - 1) / kTile;
    const double sx = double(presentWidth) / renderWidth, sy = double(presentHeight) / renderHeight;
    std::vector<std::uint8_t> marked(size_t(columns * rows), 0);
    for (const OverlayDraw& draw : draws) {
        if (!draw.bounds) return std::nullopt;
        const OverlayRect& b = *draw.bounds;
        if (!(b.width > 0) || !(b.height > 0)) continue;
        // Widened by a pixel: the 2:1 filter reads both texels of a pair.
        const double x0 = std::floor(b.x * sx) - 1, y0 = std::floor(b.y * sy) - 1;
        const double x1 = std::ceil((b.x + b.width) * sx) + 1, y1 = std::ceil((b.y + b.height) * sy) + 1;
        const auto c0 = std::clamp<std::int64_t>(std::int64_t(x0) / kTile, 0, columns - 1);
        const auto r0 = std::clamp<std::int64_t>(std::int64_t(y0) / kTile, 0, rows - 1);
        const auto c1 = std::clamp<std::int64_t>((std::int64_t(x1) + kTile - 1) / kTile, 0, columns);
        const auto r1 = std::clamp<std::int64_t>((std::int64_t(y1) + kTile - 1) / kTile, 0, rows);
        for (std::int64_t r = r0; r < r1; ++r)
            std::fill(marked.begin() + r * columns + c0, marked.begin() + r * columns + c1, std::uint8_t(1));
    }

    // Runs of marked tiles per row; a run equal to one of the row above
    // extends that rectangle downward.
    std::vector<PresentRect> rects;
    std::vector<size_t> open, stillOpen;
    std::int64_t coveredTiles = 0;
    for (std::int64_t r = 0; r < rows; ++r) {
        stillOpen.clear();
        for (std::int64_t c = 0; c < columns;) {
            if (!marked[size_t(r * columns + c)]) {
                ++c;
                continue;
            }
            const std::int64_t start = c;
            while (c < columns && marked[size_t(r * columns + c)]) ++c;
            coveredTiles += c - start;
            const std::int64_t x = start * kTile, width = std::min(presentWidth, c * kTile) - x;
            const std::int64_t y = r * kTile, height = std::min(presentHeight, y + kTile) - y;
            auto above = std::find_if(open.begin(), open.end(), [&](size_t i) {
                return rects[i][0] == x && rects[i][2] == width && rects[i][1] + rects[i][3] == y;
            });
            if (above != open.end()) {
                rects[*above][3] += height;
                stillOpen.push_back(*above);
            } else {
                rects.push_back({x, y, width, height});
                stillOpen.push_back(rects.size() - 1);
            }
        }
        open.swap(stillOpen);
    }
    if (double(coveredTiles) >= kWorthLimitingBelow * double(columns * rows)) return std::nullopt;
    return rects;
}

}  // namespace overlay::renderer
