#include "overlay/cards/stats/stats_placement.h"

#include <algorithm>
#include <cmath>

#include "overlay/moments/row_scales.h"

float stackedOffset(std::size_t n, const std::vector<float>& values, float gap) {
    float sum = 0;
    for (std::size_t i = 0; i < std::min(n, values.size()); ++i) sum += values[i];
    return sum + float(n) * gap;
}

float stackedLength(const std::vector<float>& values, float gap) {
    float sum = 0;
    for (float v : values) sum += v;
    return sum + (values.empty() ? 0.0f : float(values.size() - 1) * gap);
}

std::vector<float> padValues(const std::vector<float>& values, std::size_t n, float fallback) {
    std::vector<float> out(values.begin(), values.begin() + std::min(values.size(), std::max<std::size_t>(n, 1)));
    out.resize(std::max<std::size_t>(n, 1), fallback);
    return out;
}

std::vector<float> scaledHeights(const std::vector<LayoutSize>& sizes, const std::vector<float>& factors) {
    std::vector<float> out;
    for (std::size_t i = 0; i < std::min(sizes.size(), factors.size()); ++i) out.push_back(sizes[i].height * factors[i]);
    return out;
}

namespace StatsPopup {

namespace {

constexpr float stackGap = 24, rowGap = 60, portraitStackFloor = 30;
constexpr float widthShare = 0.92f, defaultRoomShare = 0.92f, narrowShare = 0.44f, sportsMarginShare = 0.06f;
constexpr float largestSingle = 2, largestRowLandscape = 1.5f, largestRowPortrait = 1.6f;

StatsPlacement rounded(float scale, float x, float y) { return {scale, std::round(x), std::round(y)}; }

// Raised to at least `low`, then lowered to at most `high`.
float keepWithin(float y, float low, float high) { return std::min(std::max(y, low), high); }

StatsPlacement stacked(const StatsPopupLayout& layout, std::size_t index, const std::vector<float>& heights, float W,
                       float H, float lowerLimit) {
    const LayoutRect& f = layout.frame;
    const float total = stackedLength(heights, stackGap);
    const float offset = stackedOffset(index, heights, stackGap);
    if (H <= W) {
        // Grows down from the template's place, squeezed to end at the limit;
        // a limit above the card's top gives scale 0 rather than a mirrored card.
        const float s = total > 0 ? std::max(std::min((lowerLimit - f.y) / total, 1.0f), 0.0f) : 1;
        return rounded(s, f.x, f.y + offset * s);
    }
    const float bottom = f.y + f.height;
    const float s = total > 0 ? std::max(std::min((bottom - portraitStackFloor) / total, 1.0f), 0.0f) : 1;
    return rounded(s, f.x, bottom - (total - offset) * s);
}

StatsPlacement single(const StatsPopupLayout& layout, float W, float H, const StatsMargins& m) {
    const float width = layout.frame.width, height = layout.frame.height;
    const bool hasMargins = m.top + m.bottom > 0;
    float room = hasMargins ? H - m.top - m.bottom : defaultRoomShare * H;
    float top = m.top;
    if (m.alternativeTop > 0 && m.alternativeTop < m.top) {
        const float wider = H - m.alternativeTop - m.bottom;
        if (width * std::min(wider / height, largestSingle) <= narrowShare * W) room = wider, top = m.alternativeTop;
    }

    if (layout.sportsWide) {
        const float margin = sportsMarginShare * H;
        const float topEdge = std::max(m.top, margin), bottomEdge = std::max(m.bottom, margin);
        const float sportsRoom = std::max(H - topEdge - bottomEdge, 1.0f);
        const float s = std::min(widthShare * W / width, sportsRoom / height);
        return rounded(s, (W - width * s) / 2, topEdge + (sportsRoom - height * s) / 2);
    }

    const float s = std::min({widthShare * W / width, room / height, largestSingle});
    const float x = (W - width * s) / 2;
    if (!hasMargins) return rounded(s, x, (H - height * s) / 2);
    return rounded(s, x, keepWithin(top + (room - height * s) / 2, top, H - m.bottom - height * s));
}

StatsPlacement row(const StatsPopupLayout& layout, std::size_t index, std::size_t count,
                   const std::vector<float>& heights, const std::vector<float>& widths, float W, float H,
                   const StatsMargins& m) {
    const bool hasMargins = m.top + m.bottom > 0;
    const float room = hasMargins ? H - m.top - m.bottom : defaultRoomShare * H;
    const float gaps = float(count - 1) * rowGap;

    if (H <= W) {
        std::vector<LayoutSize> sizes;
        for (std::size_t k = 0; k < count; ++k) sizes.push_back({widths[k], heights[k]});
        const std::vector<float> scales = rowScales(sizes, largestRowLandscape, widthShare * W, room, rowGap);
        const float s = scales.empty() ? largestRowLandscape : scales[std::min(index, scales.size() - 1)];
        float rowWidth = gaps, rowHeight = 0, before = 0;
        for (std::size_t k = 0; k < scales.size(); ++k) {
            rowWidth += widths[k] * scales[k];
            rowHeight = std::max(rowHeight, heights[k] * scales[k]);
            if (k < index) before += widths[k] * scales[k];
        }
        if (scales.empty()) rowHeight = heights[index] * s;
        const float x = (W - rowWidth) / 2 + float(index) * rowGap + before;
        const float rowY = hasMargins ? keepWithin(m.rowTop + (H - (m.rowTop + rowHeight)) / 2, m.top,
                                                   H - m.bottom - rowHeight)
                                      : (H - rowHeight) / 2;
        return rounded(s, x, rowY + (rowHeight - heights[index] * s) / 2);
    }

    const float column = stackedLength(heights, rowGap);
    const float fit = column > 1 ? room / column : room;
    const float s = std::min({fit, widthShare * W / layout.frame.width, largestRowPortrait});
    const float x = (W - layout.frame.width * s) / 2;
    const float columnY = hasMargins ? keepWithin(m.rowTop + (H - (m.rowTop + column * s)) / 2, m.top,
                                                  H - m.bottom - column * s)
                                     : (H - column * s) / 2;
    return rounded(s, x, columnY + stackedOffset(index, heights, rowGap) * s);
}

}  // namespace

StatsPlacement place(const StatsPopupLayout& layout, bool centered, std::size_t index, std::size_t count,
                     const std::vector<float>& heights, const std::vector<float>& widths, float surfaceWidth,
                     float surfaceHeight, float lowerLimit, const StatsMargins& margins) {
    const std::vector<float> h = padValues(heights, count, layout.frame.height);
    const std::vector<float> w = padValues(widths, count, layout.frame.width);
    const std::size_t n = h.size();  // at least one card
    const std::size_t i = std::min(index, n - 1);
    if (!centered) return stacked(layout, i, h, surfaceWidth, surfaceHeight, lowerLimit);
    if (count < 2) return single(layout, surfaceWidth, surfaceHeight, margins);
    return row(layout, i, n, h, w, surfaceWidth, surfaceHeight, margins);
}

}  // namespace StatsPopup
