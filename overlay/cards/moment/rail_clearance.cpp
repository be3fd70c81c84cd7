#include "overlay/cards/moment/rail_clearance.h"

#include <algorithm>

#include "core/model/render_state.h"
#include "overlay/animator/rail_seats.h"
#include "overlay/graphics/draw.h"
#include "overlay/graphics/outs_strip_vertical.h"
#include "overlay/graphics/seat_grids.h"
#include "overlay/graphics/seat_rail_layout.h"

float railClearance(const RenderState& state, const Draw& draw) {
    const auto n = float(std::count_if(state.seats.begin(), state.seats.end(), isRailSeat));
    if (n == 0 || draw.s <= 0) return 0;
    const float a = twoBoardSeatOffset(state);
    const float gap = n <= 5 ? 0.06f : 0.02f;
    const float stack = 220 * n + 220 * gap * (n - 1);  // plates 220 tall with their gaps
    const float width = draw.size[0], height = draw.size[1];
    // Plates are 460 wide and the rail takes at most a fifth of the width and fits the height.
    const float k = std::min(0.2f * width / 460, std::max(height, 1.0f) / (a + stack));
    const float length = k * (stack + a) + 4;
    return length / draw.s > 840 ? 460 * k + 24 : 0;
}

PortraitCardRegion portraitCardRegion(const RenderState& state, const Draw& draw) {
    const int n = int(std::count_if(state.seats.begin(), state.seats.end(), isRailSeat));
    const float a = twoBoardSeatOffset(state);
    const auto rail = momentColumnsLayout(std::max(n, 1), state.gameMode, a);
    // The rail line less the room kept above the first row, in design units.
    const float t = rail.top - std::max(a, 5.0f) * rail.scale;
    const float s = draw.s > 0 ? draw.s : 1;
    const float top = OutsStrip::outsStripTopLimit(state, t * s, draw.size[0], draw.size[1]) / s;
    return {24, top + 8, 1056, std::max(top + 60, t - 18)};
}
