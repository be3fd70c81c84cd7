// Seat defaults and read-outs: the hole-card layout move, the rail move, the
// action-on slide, the needs-hit glow and the held pot.
#include "overlay/animator/animator_state.h"

#include <algorithm>
#include <cmath>

namespace {
// Cubic ease-in-out of a rail move, t in single precision.
float railEase(float t) { return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t); }

float railValue(const std::optional<double>& start, double duration, float shown, float from, float target,
                double now) {
    if (!start) return shown;
    const double x = now - *start;
    if (x < 0) return from;
    if (x >= duration) return target;
    const float t = float(x / duration);
    return from + (target - from) * railEase(t);
}
}  // namespace

float Animator::DeadnessAnim::value(double now) const {
    const double q = Ease::out(Ease::clamp01((now - start) / 0.4));
    return float(from + (target - from) * q);
}

std::vector<Animator::Rect> Animator::SeatAnimState::cardLayoutRects(double now) const {
    if (!(cardLayoutStart > 0) || cardLayoutFrom.size() != cardLayoutTargets.size()) return cardLayoutTargets;
    double p = (now - cardLayoutStart) / 0.4;
    if (p >= 1) return cardLayoutTargets;
    if (p < 0) p = 0;
    const float e = float(p * p * (3 - 2 * p));
    std::vector<Rect> out(cardLayoutTargets.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        for (int c = 0; c < 4; ++c)
            out[i][c] = cardLayoutFrom[i][c] + (cardLayoutTargets[i][c] - cardLayoutFrom[i][c]) * e;
    return out;
}

float Animator::SeatAnimState::displayedOriginYAt(double now) const {
    return railValue(repositionStart, repositionDuration, displayedOriginY, repositionFromY, repositionTargetY, now);
}
float Animator::SeatAnimState::displayedScaleAt(double now) const {
    return railValue(repositionStart, repositionDuration, displayedScale, repositionFromScale, repositionTargetScale, now);
}
float Animator::SeatAnimState::displayedOriginXAt(double now) const {
    return railValue(repositionStart, repositionDuration, displayedOriginX, repositionFromX, repositionTargetX, now);
}

float Animator::SeatAnimState::actionOnOffsetAt(double now) const {
    if (actionOnTransitionStart && now - *actionOnTransitionStart < 0.5) {
        const double c = Ease::clamp01(2 * (now - *actionOnTransitionStart)) - 1;
        const double e = 1 + 2.70158 * c * c * c + 1.70158 * c * c;
        return float(actionOnFromTx + (actionOnTargetTx - actionOnFromTx) * e);
    }
    return actionOnTargetTx;
}

std::optional<float> Animator::needsHitGlow(std::int64_t seatId, double now) const {
    const auto& needs = equityMoments.needs;
    if (!equityMoments.sports || !needs || needs->result != EquityMoments::NeedsResult::hit ||
        needs->seat.seatId != seatId || !needs->resolvedAt || *needs->resolvedAt > now)
        return std::nullopt;
    float a = std::min(float((now - *needs->resolvedAt) / 0.3), 1.0f);
    if (needs->exitAt) a *= float(std::max(1 - (now - *needs->exitAt) / 0.3, 0.0));
    if (!(a > 0.001f)) return std::nullopt;
    return a;
}

double Animator::heldPotValue(bool hold, double pot) const {
    if (pot > 0) return pot;
    const bool latched = std::any_of(latchedBoardForBulk.begin(), latchedBoardForBulk.end(),
                                     [](const std::string& c) { return !c.empty(); });
    if (!boardBulkFlips.empty() || latched || hold) return lastNonZeroPot;
    return 0;
}

Animator::SeatAnimState& Animator::seatRecord(std::int64_t seatId) { return seatAnims[seatId]; }

const Animator::SeatAnimState* Animator::findSeat(std::int64_t seatId) const {
    auto it = seatAnims.find(seatId);
    return it == seatAnims.end() ? nullptr : &it->second;
}
