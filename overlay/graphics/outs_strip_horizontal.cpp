#include "overlay/graphics/outs_strip_horizontal.h"

#include <algorithm>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"
#include "overlay/animator/rail_seats.h"
#include "overlay/graphics/event_title.h"
#include "overlay/graphics/rail_layout.h"
#include "overlay/graphics/seat_grids.h"

namespace OutsStrip {

namespace {

constexpr int kColumns = 10;
constexpr float kStackGap = 6;  // units between displaced strips

// The strip's row inside the plate: centred on one board, two rows on two.
float rowY(float lead, std::int64_t boardIndex) {
    if (lead == 0) return 39;
    return boardIndex == 0 ? 4 : 53;
}

void sizeFrom(Placed& p) { p.size = {p.layout.slots.right * p.scale, p.layout.slots.height * p.scale}; }

bool overlapsX(const Placed& a, const Placed& b) {
    return a.topLeft[0] < b.topLeft[0] + b.size[0] && b.topLeft[0] < a.topLeft[0] + a.size[0];
}

// Displaced strips stack down from the title limit, each clear of every strip
// left in place and of the displaced strips placed before it. Every move puts
// the strip below another one, so its top only grows and the loop ends.
void stackDisplaced(std::vector<Placed>& placed, float limit) {
    for (std::size_t i = 0; i < placed.size(); ++i) {
        Placed& p = placed[i];
        if (!p.displaced) continue;
        p.topLeft[1] = limit;
        const float gap = kStackGap * p.scale;
        for (bool moved = true; moved;) {
            moved = false;
            for (std::size_t j = 0; j < placed.size() && !moved; ++j) {
                const Placed& o = placed[j];
                if (j == i || (o.displaced && j > i) || !overlapsX(p, o)) continue;
                const float oBottom = o.topLeft[1] + o.size[1];
                if (p.topLeft[1] < oBottom + gap && o.topLeft[1] < p.topLeft[1] + p.size[1] + gap) {
                    p.topLeft[1] = oBottom + gap;
                    moved = true;
                }
            }
        }
    }
}

}  // namespace

RailSeatPose railSeatPose(const RenderState& state, const std::vector<SeatInfo>& rail, std::size_t index,
                          const Animator& animator, float width, float height, double now) {
    const float lead = twoCardSeatOffset(state);
    const auto layout = railLayout(int(rail.size()), width, height, state.gameMode, lead);
    const auto id = rail.at(index).seatId;
    RailSeatPose pose;
    pose.y = animator.seatOriginY(id, layout.yAt(int(index)), now);
    pose.scale = animator.seatScale(id, layout.scale, now);
    pose.offset = animator.actionOnTranslation(id, now) + animator.slideRightOffset(id, now);
    if (const auto hide = animator.cardCamHideSlide(now)) {
        pose.offset += hide->xOffset;
        pose.opacity *= hide->opacity;
    }
    return pose;
}

float railStripColumnX(const RenderState& state) { return state.mode().isOmaha() ? 652 : 482; }

std::vector<Placed> placeOutsStripsHorizontal(const RenderState& state, const Context& ctx, OutsTimeline& timeline,
                                              const Animator& animator, double now) {
    std::vector<Placed> placed;
    const float width = ctx.surfaceSize[0], height = ctx.surfaceSize[1];
    if (!(width > 0) || !(height > 0)) return placed;
    const auto rail = railSeatsOnAir(state, animator, now);
    if (rail.empty()) return placed;

    const auto featured = featuredSeat(animator, now);
    const float lead = twoCardSeatOffset(state);
    const float columnX = railStripColumnX(state);
    const float cutColumn = state.mode().isOmaha() ? 305 : 240;
    const auto title = EventTitle::footprint(state, false);
    const float limit = height / 1080 * ((title ? title->bottom : 0) + 8);
    const float across = width / 1920;

    for (std::size_t i = 0; i < rail.size(); ++i) {
        const SeatInfo& seat = rail[i];
        if (featured && *featured == seat.seatId) continue;
        const auto strips = seatStrips(seat.seatId, timeline, animator, now);
        if (strips.empty()) continue;

        const RailSeatPose pose = railSeatPose(state, rail, i, animator, width, height, now);
        float offset = pose.offset, opacity = pose.opacity;
        if (const auto exit = animator.seatExitPose(seat.seatId, now)) {
            offset += exit->xOffset;
            opacity *= exit->opacity;
        }
        offset += animator.outsHitShake(seat.seatId, now)[0];
        // The hand transition's wipe takes the strips with the seat plates.
        const float cutX = cutColumn * pose.scale + 8, cutY = 80 * pose.scale + pose.y;
        if (!animator.handTransitionVisibility(cutX, cutY, width, height, now).visible) continue;

        for (const auto& strip : strips) {
            Placed p;
            p.strip = strip;
            p.scale = pose.scale;
            p.opacity = opacity;
            p.layout = stripHead(strip, std::nullopt, ctx);
            layoutStripSlots(p.layout, kColumns, ctx);
            p.topLeft = {8 + (offset + columnX) * pose.scale,
                         pose.y + (rowY(lead, strip.entry.boardIndex) - 24) * pose.scale};
            sizeFrom(p);
            const float x = p.topLeft[0];
            if (title && p.topLeft[1] < limit && x < title->right * across && title->left * across < x + p.size[0]) {
                // Away from its plate the strip names its player.
                p.layout = stripHead(strip, seat.name, ctx);
                layoutStripSlots(p.layout, kColumns, ctx);
                sizeFrom(p);
                p.name = p.layout.name;
                p.displaced = true;
            }
            placed.push_back(std::move(p));
        }
    }
    stackDisplaced(placed, limit);
    return placed;
}

void drawOutsStripsHorizontal(const RenderState& state, const Context& ctx, OutsTimeline& timeline,
                              const Animator& animator, double now) {
    for (const auto& p : placeOutsStripsHorizontal(state, ctx, timeline, animator, now))
        drawAnimatedStrip(ctx, p.strip, p.layout, p.topLeft[0], p.topLeft[1], p.scale, p.opacity, now);
}

}  // namespace OutsStrip
