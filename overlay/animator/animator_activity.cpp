// Whether anything the animator times is still moving at a frame time. The
// frame tick skips a frame only when this is false, so every record with a
// start time is checked against how long its curve runs; a small margin
// errs on the side of one more (cheap, unchanged) frame.
#include <algorithm>

#include "overlay/animator/animator_state.h"

namespace {

constexpr double kMargin = 1.0 / 30;

bool runs(double now, double start, double length) { return now < start + length + kMargin; }
bool runs(double now, const std::optional<double>& start, double length) {
    return start && runs(now, *start, length);
}
bool runs(double now, const ScalarAnimation& a) { return runs(now, a.startTime, a.delay + a.duration); }
bool runs(double now, const std::optional<ScalarAnimation>& a) { return a && runs(now, *a); }

bool seatRuns(const Animator::SeatAnimState& s, double now) {
    if (runs(now, s.winPctAnim) || runs(now, s.stackCountAnim)) return true;
    for (const auto& [code, dead] : s.deadness)
        if (runs(now, dead.start, 0.4)) return true;
    if (s.cardLayoutStart > 0 && runs(now, s.cardLayoutStart, 0.4)) return true;
    for (const auto* flips : {&s.holeCardFlips, &s.holeCardUnflips})
        for (const auto& [slot, flip] : *flips)
            if (runs(now, flip.startTime, flip.duration)) return true;
    if (runs(now, s.stackFlashStart, 1.2)) return true;
    if (s.payoutDeltaValue && runs(now, s.payoutDeltaStart, 6)) return true;
    if (s.actionBadgeEntrance && runs(now, s.actionBadgeEntrance->startTime, s.actionBadgeEntrance->duration))
        return true;
    if (s.equityBadgeEntrance && runs(now, s.equityBadgeEntrance->startTime, s.equityBadgeEntrance->duration))
        return true;
    if (s.actionBadgeExit && runs(now, s.actionBadgeExit->startTime, s.actionBadgeExit->duration)) return true;
    if (s.equityBadgeExit && runs(now, s.equityBadgeExit->startTime, s.equityBadgeExit->duration)) return true;
    if (s.seatEntrance &&
        runs(now, s.seatEntrance->startTime, SeatEntranceAnimation::length(s.seatEntrance->seatStaggerIdx)))
        return true;
    if (s.seatExit && runs(now, s.seatExit->startTime, s.seatExit->delay + s.seatExit->duration)) return true;
    if (runs(now, s.equitySplitStart, 1.1)) return true;
    if (runs(now, s.actionOnTransitionStart, 0.5)) return true;
    if (runs(now, s.slideRightStart, 0.8)) return true;
    if (s.repositionStart && runs(now, *s.repositionStart, s.repositionDuration)) return true;
    return false;
}

}  // namespace

bool Animator::isAnimating(double now) const {
    if (runs(now, potAnim)) return true;
    if (potBarTransition &&
        runs(now, potBarTransition->startTime,
             PotBarTransitionAnimation::duration(potBarTransition->kind, potBarTransition->drop)))
        return true;
    for (const auto& [slot, flip] : boardCardFlips)
        if (runs(now, flip.startTime, flip.duration)) return true;
    for (const auto& [slot, flip] : boardBulkFlips) {
        const double delay = BoardBulkFlipAnimation::slotDelay(flip.slotIdx, flip.direction);
        const double length = flip.direction == BoardBulkFlipAnimation::Direction::riverFirst ? 0.3 : flip.duration;
        if (runs(now, flip.startTime + delay, length)) return true;
    }
    for (const auto& [slot, grey] : boardGrey)
        if (runs(now, grey.start, 0.4)) return true;
    // A preview (demo) transition moves the picture as much as a real one.
    if (handTransition && runs(now, handTransition->startTime, StingerTiming::end(handTransition->stinger)))
        return true;
    if (statsPopupTransition && runs(now, statsPopupTransition->startTime, 0.4)) return true;
    if (cardCamHideStart > 0 && runs(now, cardCamHideStart, 0.45)) return true;
    if (outsTimeline.isAnimating(now)) return true;
    for (const auto& [id, seat] : seatAnims)
        if (seatRuns(seat, now)) return true;
    return needsContinuousRedraw;
}
