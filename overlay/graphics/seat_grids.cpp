#include "overlay/graphics/seat_grids.h"

#include <algorithm>
#include <cmath>

#include "core/model/render_state.h"
#include "overlay/graphics/draw.h"
#include "overlay/graphics/outs_strip_common.h"

namespace {

struct PlateMetrics {
    float width, columnGap;
};

PlateMetrics plateMetrics(std::string_view gameMode) {
    const GameMode mode = GameMode::fromWireName(gameMode);
    return mode.isOmaha() ? PlateMetrics{640, 8} : PlateMetrics{460, 20};
}

}  // namespace

float twoCardSeatOffset(const RenderState& state) {
    const bool two = std::any_of(state.seats.begin(), state.seats.end(), [](const SeatInfo& s) {
        return s.inHand && s.winPercentageBoards && s.winPercentageBoards->size() == 2;
    });
    return two ? 25 : 0;
}

MomentColumnsLayout momentColumnsLayout(int seatCount, std::string_view gameMode, float lead) {
    const int rows = (std::max(seatCount, 0) + 1) / 2;
    const float r = float(std::max(rows, 1));
    const float g = rows < 3 ? 0.08f : 0.04f;
    const auto [w, columnGap] = plateMetrics(gameMode);
    const float s0 = std::min(1.0f, 540 / (10 + w));
    float s = s0;
    float rowHeight = 220 * s0;
    float total = r * rowHeight + (r - 1) * g * rowHeight;
    if (total > 725) {
        s = std::min(725 / (r * 220 + (r - 1) * 220 * g), s0);
        rowHeight = 220 * s;
        total = r * rowHeight + (r - 1) * g * rowHeight;
    }
    MomentColumnsLayout out;
    out.scale = s;
    out.rowHeight = rowHeight;
    // The rows end at 830 unless that lifts the first row above 105 plus the lead.
    out.top = std::max(lead * s + 105, 830 - total);
    out.rowGap = g * rowHeight;
    out.leftColumnX = (1080 - (2 * w * s + columnGap)) / 2;
    out.rightColumnX = out.leftColumnX + w * s + columnGap;
    return out;
}

SeatRowLayout seatRowLayout(int seatCount, float canvasWidth, float canvasHeight, float lead, float topMargin,
                            float bottomMargin) {
    const float k = canvasHeight / 1080;
    float room = canvasHeight - (topMargin + bottomMargin) * k;
    if (room < 1) room = 1;
    const float n = float(seatCount < 2 ? 1 : seatCount);
    const float g = seatCount >= 6 ? 0.02f : 0.06f;
    const float span = lead + 220 * ((n - 1) * g + n);
    SeatRowLayout out;
    // A plate is never wider than a fifth of the canvas.
    out.scale = std::min(0.2f * canvasWidth / 460, room / span);
    out.rowHeight = 220 * out.scale;
    out.rowGap = g * out.rowHeight;
    out.firstRowY = topMargin * k + 4 + lead * out.scale;
    return out;
}

float seatRailHeight(const RenderState& state, const Draw& draw, float sideClearance) {
    const int live = int(std::count_if(state.seats.begin(), state.seats.end(), OutsStrip::isLiveSeat));
    if (live == 0 || sideClearance > 0 || draw.s <= 0) return 0;
    const float lead = twoCardSeatOffset(state);
    const float width = draw.size[0], height = draw.size[1];
    const float m = float(std::max(live, 1));
    const float g = live >= 6 ? 0.02f : 0.06f;
    const float h = std::min(0.2f * width / 460, std::max(height, 1.0f) / (lead / 220 + (m - 1) * g + m) / 220);
    const float plate = 220 * h;
    const float bottom = 4 + lead * h + float(live) * plate + float(live - 1) * g * plate;
    return bottom / draw.s;
}
