#include "overlay/renderer/seat_pass.h"

#include <algorithm>
#include <set>

#include "overlay/animator/animator_state.h"
#include "overlay/animator/rail_seats.h"
#include "overlay/board/board_frame.h"
#include "overlay/board/seat_hud.h"
#include "overlay/graphics/rail_layout.h"
#include "overlay/graphics/seat_grids.h"

namespace overlay::renderer {

namespace {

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

    const std::vector<SeatInfo> list = railSeatsOnAir(state, animator, t);
    if (list.empty()) return {};

    std::vector<SeatPlacement> out;
    const float k = twoCardSeatOffset(state);
    if (H > W) {
        std::set<std::int64_t> inState;
        for (const auto& seat : state.seats) inState.insert(seat.seatId);
        std::vector<SeatInfo> active, others;
        for (const auto& seat : list)
            (inState.count(seat.seatId) && isRailSeat(seat) ? active : others).push_back(seat);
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
