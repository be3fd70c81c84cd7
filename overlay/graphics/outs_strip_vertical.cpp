#include "overlay/graphics/outs_strip_vertical.h"

#include <algorithm>
#include <cmath>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"
#include "overlay/graphics/equity_moment_input.h"
#include "overlay/graphics/event_title.h"
#include "overlay/graphics/seat_grids.h"

namespace OutsStrip {

namespace {

constexpr float kBottomGap = 26, kRowGap = 14, kSideMargin = 40;

struct Row {
    const SeatInfo* seat;
    OutsTimeline::Strip strip;
};

int columnsFor(float room, float headWidth) {
    return std::clamp(int(std::floor((room - headWidth - 5) / 59)), 4, 10);
}

}  // namespace

float outsStripTopLimit(const RenderState& state, float bottom, float width, float height) {
    const float d = height / 1920;
    float top = 125 * d;
    if (auto title = EventTitle::footprint(state, true)) top = std::max(top, (title->bottom + 16) * d);
    if (state.channelLogoEnabled) {
        const float s = state.channelLogoVertScale > 0 ? std::clamp(state.channelLogoVertScale, 0.3f, 4.0f) : 1.0f;
        const float logo = width / 1080 * 90 * s;
        const float logoBottom = state.channelLogoVertCenterY >= 0 ? state.channelLogoVertCenterY * height + logo / 2
                                                                   : 121 * d + logo;
        if (logoBottom < bottom) top = std::max(top, logoBottom + 14 * d);
    }
    return top;
}

VerticalPlacement placeOutsStripsVertical(const RenderState& state, const Context& ctx, OutsTimeline& timeline,
                                          const Animator& animator, double now) {
    VerticalPlacement placement;
    if (seatEquitySuppressed(state, animator, now)) return placement;

    const auto featured = featuredSeat(animator, now);
    std::vector<SeatInfo> live;
    for (const auto& seat : state.seats)
        if (isLiveSeat(seat)) live.push_back(seat);
    const int liveCount = int(live.size());
    std::set<long long> excluded;
    if (featured) excluded.insert(*featured);
    std::vector<SeatInfo> ranked = seatsExcluding(live, excluded);
    sortSeatsByWinPercentage(ranked);

    std::vector<Row> rows;
    for (const auto& seat : ranked)
        for (auto& strip : seatStrips(seat.seatId, timeline, animator, now)) rows.push_back({&seat, std::move(strip)});
    if (rows.empty()) return placement;

    const float width = ctx.surfaceSize[0], height = ctx.surfaceSize[1];
    if (!(width > 0) || !(height > 0)) return placement;
    // The grid is laid out on the 1080-wide canvas; bring it to this surface.
    const float canvas = width / 1080;
    const float lead = twoCardSeatOffset(state);
    const auto grid = momentColumnsLayout(liveCount, state.gameMode, lead);
    const float bottom = (grid.top - std::max(lead, 5.0f) * grid.scale) * canvas;
    const float hide = animator.cardCamHideProgress(now);
    placement.fade = hide > 0.0005f ? 1 - hide : 1;
    placement.bottom = bottom;
    placement.topLimit = outsStripTopLimit(state, bottom, width, height);
    const float room = bottom - placement.topLimit;

    for (size_t n = rows.size(); n >= 1; --n) {
        for (int step = 0; step <= 6; ++step) {
            const float w = 1.30f - 0.05f * float(step);
            const float D = canvas * w;
            const float available = (width - kSideMargin * D) / D;
            std::vector<StripLayout> layouts;
            float need = kBottomGap * D + kRowGap * D * float(n - 1);
            for (size_t i = 0; i < n; ++i) {
                const auto& row = rows[i];
                StripLayout layout = stripHead(row.strip, row.seat->name, ctx);
                layoutStripSlots(layout, columnsFor(available, layout.headWidth), ctx);
                layouts.push_back(std::move(layout));
                need += layouts.back().slots.height * D;
            }
            if (need > room) continue;
            float rowBottom = bottom - kBottomGap * D;
            for (size_t i = 0; i < n; ++i) {
                VerticalRow placed;
                placed.seatId = rows[i].seat->seatId;
                placed.strip = rows[i].strip;
                placed.layout = std::move(layouts[i]);
                placed.scale = D;
                placed.top = rowBottom - placed.layout.slots.height * D;
                placed.x0 = (width - placed.layout.slots.right * D) / 2;
                rowBottom = placed.top - kRowGap * D;
                placement.rows.push_back(std::move(placed));
            }
            return placement;
        }
    }
    return placement;
}

void drawOutsStripsVertical(const RenderState& state, const Context& ctx, OutsTimeline& timeline,
                            const Animator& animator, double now) {
    const auto placement = placeOutsStripsVertical(state, ctx, timeline, animator, now);
    for (const auto& row : placement.rows)
        drawAnimatedStrip(ctx, row.strip, row.layout, row.x0, row.top, row.scale, placement.fade, now);
}

}  // namespace OutsStrip
