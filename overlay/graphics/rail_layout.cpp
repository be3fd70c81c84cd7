#include "overlay/graphics/rail_layout.h"

#include <algorithm>

#include "overlay/graphics/seat_grids.h"

namespace {
// The landscape rail's plates start this far from the surface's left edge.
constexpr float kRailLeft = 8;
}  // namespace

RailLayout railLayout(int seatCount, float width, float height, std::string_view gameMode, float lead) {
    const int n = std::max(seatCount, 1);
    RailLayout out;
    if (width >= height) {
        const auto rows = seatRowLayout(n, width, height, lead, 0, 0);
        out.originY = rows.firstRowY;
        out.spacing = rows.rowHeight + rows.rowGap;
        out.scale = rows.scale;
        out.columns = 1;
        out.columnX = {kRailLeft, kRailLeft};
    } else {
        const auto grid = momentColumnsLayout(n, gameMode, lead);
        out.originY = grid.top;
        out.spacing = grid.rowHeight + grid.rowGap;
        out.scale = grid.scale;
        out.columns = 2;
        out.columnX = {grid.leftColumnX, grid.rightColumnX};
    }
    if (seatCount <= 0) out.scale = 1;
    return out;
}
