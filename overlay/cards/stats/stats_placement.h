#pragma once
// Where a stats or story card goes when cards share the screen: stacked beside
// the table (squeezed to end above the board), alone in the middle, or in a
// centred row (a column on a portrait surface). Pure, renderer thread.
#include <cstddef>
#include <vector>

#include "overlay/cards/stats/stats_popup_layout.h"

// Space the seat graphics keep free (surface pixels); 0 where nothing is kept.
struct StatsMargins {
    float top = 0;
    float bottom = 0;
    float rowTop = 0;  // where a centred row starts
    float alternativeTop = 0;  // a lower top a narrow single card may use instead
};

struct StatsPlacement {
    float scale = 1;
    float x = 0;
    float y = 0;  // whole pixels
    friend bool operator==(const StatsPlacement&, const StatsPlacement&) = default;
};

namespace StatsPopup {
// The place and scale of card `index` of a group of `count` cards. `heights`
// and `widths` are the group's card sizes (padded with the layout's own);
// `lowerLimit` is the lowest y of a stack on a landscape surface.
StatsPlacement place(const StatsPopupLayout& layout, bool centered, std::size_t index, std::size_t count,
                     const std::vector<float>& heights, const std::vector<float>& widths, float surfaceWidth,
                     float surfaceHeight, float lowerLimit, const StatsMargins& margins);
}  // namespace StatsPopup

// The sum of the first n values plus n gaps: where item n starts in a stack.
float stackedOffset(std::size_t n, const std::vector<float>& values, float gap);
// The sum of the values plus a gap between each two.
float stackedLength(const std::vector<float>& values, float gap);
// max(n, 1) values: the list's, cut or extended with `fallback`.
std::vector<float> padValues(const std::vector<float>& values, std::size_t n, float fallback);
// height × factor per index, as long as the shorter list.
std::vector<float> scaledHeights(const std::vector<LayoutSize>& sizes, const std::vector<float>& factors);
