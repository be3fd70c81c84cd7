#include "overlay/board/seat_hud.h"

#include <algorithm>
#include <cmath>

#include "overlay/board/seat_hud_parts.h"

namespace overlay::board {

namespace {

int rankIn(std::int64_t id, const std::vector<std::int64_t>& gold, const std::optional<std::int64_t>& second) {
    if (std::find(gold.begin(), gold.end(), id) != gold.end()) return 0;
    return second && *second == id ? 1 : 2;
}

int boardRank(std::int64_t id, const RenderState& state, size_t board) {
    static const std::vector<std::int64_t> none;
    const auto& gold = board < state.goldEquitySeatBoards.size() ? state.goldEquitySeatBoards[board] : none;
    const std::optional<std::int64_t> second =
        board < state.secondEquitySeatBoards.size() ? state.secondEquitySeatBoards[board] : std::nullopt;
    return rankIn(id, gold, second);
}

// What a draw with no animator sees: nothing running.
BoardAnimation& stillAnimation() {
    static thread_local BoardAnimation still;
    return still;
}

}  // namespace

SeatHUDRequest SeatHUDRequest::forSeat(const RenderState& state, const SeatInfo& seat, float originX, float originY,
                                       float s) {
    SeatHUDRequest r;
    r.isDealer = state.dealerSeat && *state.dealerSeat == seat.seatId;
    r.actionOn = state.actionOnSeat && *state.actionOnSeat == seat.seatId && !seat.actedVoluntarily();
    r.equityRank = rankIn(seat.seatId, state.goldEquitySeats, state.secondEquitySeat);
    r.boardRank0 = boardRank(seat.seatId, state, 0);
    r.boardRank1 = boardRank(seat.seatId, state, 1);
    r.gameMode = state.gameMode;
    r.originX = originX, r.originY = originY, r.s = s;
    return r;
}

void drawSeatHUD(const SeatInfo& seat, const SeatHUDRequest& request, BoardFrame& frame) {
    if (!frame.encoder || !(request.s > 0) || !std::isfinite(request.originX) || !std::isfinite(request.originY))
        return;
    BoardAnimation& animation = frame.animation ? *frame.animation : stillAnimation();
    const double now = frame.now;
    const auto& override = request.override;
    const auto id = seat.seatId;
    if (!override && animation.seatEntrancePending(id, now)) return;

    const GameMode mode = GameMode::fromWireName(request.gameMode);
    seat_parts::SeatScene scene{seat, request, frame, animation, SeatHUDGeometry::forMode(mode), mode, {}, 1, 1, {},
                                false, false};

    // Seat-level motion.
    const float hide = animation.cardCameraHide(now).value_or(0.0f);
    const auto exit = animation.seatExitOffset(id, now);
    float slide = -480 * hide + (exit ? exit->first : 0) + (override ? override->dx : 0);
    const float lateral = frame.vertical() ? 0 : animation.actionOnShift(id, now) + animation.slideRightHump(id, now);
    const std::array<float, 2> shake = override ? std::array<float, 2>{0, 0} : animation.outsHitShake(id, now);
    scene.base = {request.originX, request.originY, request.s, shake[0] + lateral + slide, shake[1]};
    scene.motionAlpha = std::clamp((1 - hide) * (exit ? exit->second : 1), 0.0f, 1.0f);
    scene.seatAlpha = std::clamp(scene.motionAlpha * (override ? override->alpha : 1), 0.0f, 1.0f);

    if (!override) {
        const Point2 test = scene.base.map(scene.geometry.transitionTestPoint);
        if (!animation.handTransitionShows(test[0], test[1], frame.surfaceSize[0], frame.surfaceSize[1], now)) return;
    }
    for (int e = 0; e < 9; ++e) scene.entrance[size_t(e)] = animation.seatEntranceElement(id, e, now).value_or(ElementEntrance{});
    scene.sportsLook = animation.sportsLook();
    scene.sportsMode = scene.sportsLook && !override;

    seat_parts::drawOutsHitGlow(scene);
    seat_parts::drawHoleCards(scene);
    seat_parts::drawPlate(scene);
    seat_parts::drawAvatar(scene);
    seat_parts::drawStackBox(scene);
    seat_parts::drawName(scene);
}

namespace seat_parts {

std::vector<LocalPoint> polygonOf(const LocalQuad& q) { return {q.begin(), q.end()}; }

std::array<Point2, 4> mapped(const LocalQuad& q, const SeatPlacement& p) {
    return {p.map(q[0]), p.map(q[1]), p.map(q[2]), p.map(q[3])};
}

void fillPolygon(const SeatScene& scene, const PSO& pipeline, const std::vector<LocalPoint>& polygon,
                 const SeatPlacement& placement, const OverlayColor& color) {
    overlay::board::fillPolygon(scene.encoder(), pipeline, scene.size(), polygon, placement, color);
}

void fillVerticalGradient(const SeatScene& scene, const PSO& pipeline, const std::vector<LocalPoint>& polygon,
                          const SeatPlacement& placement, const std::vector<std::pair<float, OverlayColor>>& stops) {
    overlay::board::fillVerticalGradient(scene.encoder(), pipeline, scene.size(), polygon, placement, stops);
}

void fillRowBand(const SeatScene& scene, const std::vector<LocalPoint>& polygon, const SeatPlacement& placement,
                 float y0, float y1, const OverlayColor& c0, const OverlayColor& c1) {
    overlay::board::fillRowBand(scene.encoder(), scene.frame.pso.solid, scene.size(), polygon, placement, y0, y1, c0,
                                c1);
}

void drawCentredGlyph(const SeatScene& scene, const TextRenderer::CachedGlyph& glyph, Point2 c, float scale,
                      const OverlayColor& tint) {
    if (!glyph.texture || !(scale > 0)) return;
    const float w = float(glyph.width) * scale, h = float(glyph.height) * scale;
    auto v = makeQuadVertices(c[0] - w / 2, c[1] - h / 2, c[0] + w / 2, c[1] + h / 2, tint);
    emitTriangles(scene.encoder(), scene.frame.pso.textured, v, scene.size(), glyph.texture);
}

}  // namespace seat_parts

}  // namespace overlay::board
