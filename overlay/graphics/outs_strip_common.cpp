#include "overlay/animator/rail_seats.h"
#include "overlay/graphics/outs_strip_common.h"

#include <algorithm>
#include <cmath>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"

namespace {

float clamp01(double x) { return float(std::clamp(x, 0.0, 1.0)); }
float easeOutCubic(float x) { return 1 - (1 - x) * (1 - x) * (1 - x); }

}  // namespace

void feedOutsTimeline(const RenderState& state, double now, OutsTimeline& timeline) {
    std::vector<std::vector<std::string>> boards = state.boards;
    if (boards.empty()) boards.push_back(state.board);
    std::vector<int> counts;
    counts.reserve(boards.size());
    for (const auto& board : boards)
        counts.push_back(int(std::count_if(board.begin(), board.end(), [](const auto& c) { return !c.empty(); })));
    const bool live = state.handPhase != "waiting" && state.handPhase != "idle";
    timeline.update(state.outs, live, counts, boards, now);
}

namespace OutsStrip {

bool isLiveSeat(const SeatInfo& seat) { return isRailSeat(seat); }

void sortSeatsByWinPercentage(std::vector<SeatInfo>& seats) {
    std::stable_sort(seats.begin(), seats.end(),
                     [](const SeatInfo& a, const SeatInfo& b) { return a.winPercentage > b.winPercentage; });
}

std::vector<SeatInfo> seatsExcluding(const std::vector<SeatInfo>& seats, const std::set<long long>& excluded) {
    std::vector<SeatInfo> out;
    for (const auto& s : seats)
        if (!excluded.count(s.seatId)) out.push_back(s);
    return out;
}

std::optional<long long> featuredSeat(const Animator& animator, double now) {
    const auto& moments = animator.equityMoments;
    if (moments.needs && (!moments.needs->exitAt || now < *moments.needs->exitAt + 0.4))
        return moments.needs->seat.seatId;
    if (moments.needsCandidate) return moments.needsCandidate->seat.seatId;
    return std::nullopt;
}

bool holeCardsSettled(long long seatId, const Animator& animator, double now) {
    auto it = animator.seatAnims.find(seatId);
    if (it == animator.seatAnims.end()) return true;
    const auto& seat = it->second;
    if (const auto& badge = seat.equityBadgeEntrance; badge && now - badge->startTime < badge->duration) return false;
    for (const auto& [index, flip] : seat.holeCardFlips)
        if (index >= 0 && index <= 4 && now < flip.startTime + flip.duration) return false;
    // The entrance's equity-badge part reaches full opacity and scale once the cards are in.
    if (auto pose = animator.seatEntrancePartPose(seatId, 2, now)) return pose->opacity >= 1 && pose->scale == 1;
    return true;
}

std::vector<OutsTimeline::Strip> seatStrips(long long seatId, OutsTimeline& timeline, const Animator& animator,
                                            double now) {
    if (!holeCardsSettled(seatId, animator, now)) timeline.deferStrip(seatId, now);
    return timeline.stripsForSeat(seatId, now);
}

StripLayout stripHead(const OutsTimeline::Strip& strip, const std::optional<std::string>& name, const Context& ctx) {
    StripLayout layout;
    layout.label = outsStripHeadLabel(strip.entry.seat.outs, strip.entry.seat.chop);
    if (name && !name->empty()) layout.name = name;
    layout.headWidth = outsStripHeadWidth(layout.label.headWord, layout.label.countText, layout.name, ctx);
    return layout;
}

void layoutStripSlots(StripLayout& layout, int columns, const Context& ctx) {
    layout.slots = layoutOutsSlots(layout.label.shownCards, layout.label.chopCount, columns, ctx, layout.headWidth);
}

float stripExit(const OutsTimeline::Strip& strip, double now) {
    if (!strip.hiddenAt) return 0;
    return clamp01((now - *strip.hiddenAt) / OutsTimeline::kExitSeconds);
}

float stripEntrance(const OutsTimeline::Strip& strip, double now) {
    return easeOutCubic(clamp01((now - strip.shownAt) / 0.32));
}

SlotPose slotPose(const OutsTimeline::Strip& strip, int index, double now) {
    const float p = clamp01((now - strip.shownAt - (0.14 + 0.035 * index)) / 0.26);
    const float q = p - 1;
    const float overshoot = 1 + 2.2f * q * q * q + 1.2f * q * q;
    return {easeOutCubic(p) * (1 - stripExit(strip, now)), 0.72f + 0.28f * overshoot};
}

void drawAnimatedStrip(const Context& ctx, const OutsTimeline::Strip& strip, const StripLayout& layout, float x0,
                       float y0, float scale, float fade, double now) {
    const float e = stripExit(strip, now), k = stripEntrance(strip, now);
    const float headOpacity = k * (1 - e) * fade;
    if (headOpacity > 0.003f)
        drawOutsStripHead(layout.label.headWord, layout.label.countText, layout.name, layout.headWidth, scale,
                          headOpacity, 0.35f, x0, y0, (1 - k) * -28 + e * -16, ctx);

    const Point2& cardSize = outsCardSlotSize();
    for (const auto& slot : layout.slots.slots) {
        const SlotPose pose = slotPose(strip, slot.index, now);
        const float a = pose.opacity * fade;
        if (!(a > 0.003f)) continue;
        const float cx = x0 + (slot.origin[0] + slot.width / 2 - 16 * e) * scale;
        const float cy = y0 + (slot.origin[1] + cardSize[1] / 2) * scale;
        const float factor = pose.sizeFactor * scale;
        const float w = cardSize[0] * factor, h = cardSize[1] * factor;
        if (const auto* card = std::get_if<Slot::Card>(&slot.kind))
            drawOutsCardSlot(card->code, ctx, cx - w / 2, cy - h / 2, w, h, a);
        else if (const auto* more = std::get_if<Slot::More>(&slot.kind))
            drawOutsMoreSlot(more->count, ctx, cx - w / 2, cy - h / 2, w, h, a);
        else if (const auto* chop = std::get_if<Slot::Chop>(&slot.kind))
            drawOutsChopSlot(chop->count, ctx, cx, cy, slot.width, factor, a);
    }
}

}  // namespace OutsStrip
