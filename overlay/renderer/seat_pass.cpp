#include "overlay/renderer/seat_pass.h"

#include <algorithm>
#include <set>

#include "overlay/animator/animator_state.h"
#include "overlay/board/board_frame.h"
#include "overlay/board/seat_hud.h"
#include "overlay/graphics/rail_layout.h"
#include "overlay/graphics/seat_grids.h"

namespace overlay::renderer {

namespace {

bool hasCards(const SeatInfo& seat) { return !seat.cards.empty(); }

// In the hand and either holding cards, or live with the camera rule: a seat
// without a camera shows when allowed to, one with a camera once it has acted.
bool shownInHand(const SeatInfo& seat) {
    if (!seat.inHand) return false;
    if (hasCards(seat)) return true;
    if (!seat.handIsLive) return false;
    if (seat.hasNoCamera) return seat.showsWithoutCamera;
    return seat.actedVoluntarily() || seat.actedEarlierThisHand;
}

void appendMissing(std::vector<SeatInfo>& list, const std::vector<SeatInfo>& more) {
    for (const auto& seat : more)
        if (std::none_of(list.begin(), list.end(), [&](const SeatInfo& s) { return s.seatId == seat.seatId; }))
            list.push_back(seat);
}

bool transitionHoldsSeats(const Animator& animator, double t) {
    const auto& transition = animator.handTransition;
    if (!transition || transition->demo || transition->direction != HandTransitionAnimation::Direction::toBreak)
        return false;
    return t - transition->startTime < StingerTiming::end(transition->stinger);
}

SeatPlacement placed(const RenderState& state, const SeatInfo& seat, float x, float y, float s) {
    const auto request = overlay::board::SeatHUDRequest::forSeat(state, seat, x, y, s);
    SeatPlacement p;
    p.seat = seat;
    p.x = x, p.y = y, p.scale = s;
    p.isDealer = request.isDealer;
    p.isActionOn = request.actionOn;
    p.equityTier = request.equityRank;
    p.boardTier0 = request.boardRank0;
    p.boardTier1 = request.boardRank1;
    return p;
}

}  // namespace

std::vector<SeatPlacement> placeSeats(const RenderState& state, const Animator& animator, float W, float H,
                                      double t) {
    if (animator.cardCamHideTarget && animator.cardCamHideProgress(t) >= 0.999f) return {};

    std::vector<SeatInfo> list;
    for (const auto& seat : state.seats)
        if (shownInHand(seat) || animator.isSeatLeaving(seat.seatId, t)) list.push_back(seat);
    appendMissing(list, animator.leavingSeatSnapshots(t));
    if (transitionHoldsSeats(animator, t)) appendMissing(list, animator.wipeHeldSeats);
    if (list.empty()) return {};

    std::vector<SeatPlacement> out;
    const float k = twoCardSeatOffset(state);
    if (H > W) {
        std::set<std::int64_t> inState;
        for (const auto& seat : state.seats) inState.insert(seat.seatId);
        std::vector<SeatInfo> active, others;
        for (const auto& seat : list)
            (inState.count(seat.seatId) && shownInHand(seat) ? active : others).push_back(seat);
        const auto grid = railLayout(std::max(1, int(active.size())), W, H, state.gameMode, k);
        for (size_t i = 0; i < active.size(); ++i) {
            const auto id = active[i].seatId;
            out.push_back(placed(state, active[i], animator.seatOriginX(id, grid.xAt(int(i)), t),
                                 animator.seatOriginY(id, grid.yAt(int(i)), t), animator.seatScale(id, grid.scale, t)));
        }
        for (const auto& seat : others) {
            const auto id = seat.seatId;
            auto p = placed(state, seat, animator.seatOriginX(id, grid.xAt(0), t),
                            animator.seatOriginY(id, grid.yAt(0), t), animator.seatScale(id, grid.scale, t));
            p.isActionOn = false;
            out.push_back(std::move(p));
        }
        return out;
    }

    const int n = int(list.size());
    const auto rail = railLayout(n, W, H, state.gameMode, k);
    for (int i = 0; i < n; ++i) {
        const auto id = list[i].seatId;
        out.push_back(placed(state, list[i], rail.xAt(i), animator.seatOriginY(id, rail.yAt(i), t),
                             animator.seatScale(id, rail.scale, t)));
    }
    // Seats that left the state while sliding out, below the rail. One that
    // is already on the rail (its snapshot was added above) is not drawn twice.
    int j = 0;
    for (const auto& [seat, rank] : animator.departedSeats(state, t)) {
        if (std::any_of(list.begin(), list.end(), [&](const SeatInfo& s) { return s.seatId == seat.seatId; }))
            continue;
        SeatPlacement p;
        p.seat = seat;
        p.x = rail.xAt(0), p.y = rail.yAt(n + j++), p.scale = rail.scale;
        p.equityTier = rank == 1 ? 0 : rank == 2 ? 1 : 2;
        out.push_back(std::move(p));
    }
    return out;
}

void drawSeats(const RenderState& state, const Animator& animator, overlay::board::BoardFrame& frame) {
    for (const auto& p : placeSeats(state, animator, frame.surfaceSize[0], frame.surfaceSize[1], frame.now)) {
        overlay::board::SeatHUDRequest request;
        request.isDealer = p.isDealer;
        request.actionOn = p.isActionOn;
        request.equityRank = p.equityTier;
        request.boardRank0 = p.boardTier0;
        request.boardRank1 = p.boardTier1;
        request.gameMode = state.gameMode;
        request.originX = p.x, request.originY = p.y, request.s = p.scale;
        overlay::board::drawSeatHUD(p.seat, request, frame);
    }
}

}  // namespace overlay::renderer
