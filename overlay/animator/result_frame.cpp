// The result frame's clock between hands: when it goes up, which result it
// carries and since when, and when and how fast it leaves. The drawing reads
// it back through resultFrameDraw and smoothedResultFrameRect.
#include <algorithm>
#include <cmath>

#include "overlay/animator/animator_state.h"

namespace {
constexpr double kEntranceDelayWithTransitions = 0.26;
constexpr double kEntranceDelayOtherwise = 2.5;
constexpr double kExitBetweenHands = 0.3;
constexpr double kExitHandBegun = 0.15;
constexpr double kEndNightSettled = 0.65;
constexpr double kEntrance = 0.4;
constexpr double kContentLead = 0.45;
constexpr double kRectSmoothing = 0.12;
constexpr double kRectLongestStep = 0.25;
}  // namespace

void Animator::updateResultFrame(const RenderState& state, bool waiting, bool cardsDealt, double now) {
    const auto* payload = state.storedStats.payload();
    const HandResult* arrived = payload && payload->handResult ? &*payload->handResult : nullptr;
    // A result older than the hand on the table never enters the frame.
    const HandResult* candidate =
        arrived && !(state.handNumber > 0 && arrived->handNumber < state.handNumber) ? arrived : nullptr;
    const bool wanted = waiting && !cardsDealt && state.autoStatsCards && state.statsCardsAllowed &&
                        !state.showVpip && arrived && !finalResults.resultsUp && !finalResults.nightOver &&
                        !state.startingSoon;
    if (wanted) {
        if (!resultFrameShownAt || resultFrameExitAt) {
            // A leaving frame is not reversed: it enters again from the start.
            resultFrameShownAt =
                now + (state.handTransitionEnabled ? kEntranceDelayWithTransitions : kEntranceDelayOtherwise);
            resultFrameExitAt.reset();
            resultFrameRect.reset();
            resultArrivedAt.reset();
            resultFrameResult.reset();
        }
        if (candidate) {
            if (!resultFrameResult) resultArrivedAt = now;
            resultFrameResult = *candidate;
        }
    } else if (resultFrameShownAt && !resultFrameExitAt) {
        resultFrameExitAt = exitStartNoEarlierThanCut(now);
        const bool curtainSettled = !endNightShownAt || now - *endNightShownAt >= kEndNightSettled;
        if (*resultFrameShownAt > now)
            resultFrameExitDuration = 0;  // never appeared
        else if ((finalResults.resultsUp || finalResults.nightOver) && curtainSettled)
            resultFrameExitDuration = 0;
        else
            resultFrameExitDuration = waiting && !cardsDealt ? kExitBetweenHands : kExitHandBegun;
    }
    if (resultFrameExitAt && now - *resultFrameExitAt >= resultFrameExitDuration) {
        resultFrameShownAt.reset();
        resultFrameExitAt.reset();
        resultFrameResult.reset();
        resultFrameRect.reset();
        resultArrivedAt.reset();
    }
}

std::optional<Animator::ResultFrameDraw> Animator::resultFrameDraw(double now) const {
    if (!resultFrameShownAt) return std::nullopt;
    const double shownAt = *resultFrameShownAt;
    if (now < shownAt && !resultFrameExitAt) return std::nullopt;
    const double e = now - shownAt;
    const double p = Ease::out(Ease::clamp01(e / kEntrance));
    ResultFrameDraw draw;
    if (resultFrameExitAt) {
        if (resultFrameExitDuration <= 0) return std::nullopt;
        draw.opacity = float((1 - Ease::clamp01((now - *resultFrameExitAt) / resultFrameExitDuration)) * p);
        draw.room = 1;
    } else {
        draw.opacity = float(p);
        draw.room = float(p);
    }
    if (!(draw.opacity > 0.001f)) return std::nullopt;
    // A result that arrives after the frame went up starts its content 0.45 s in.
    const double contentStart = std::max(shownAt, resultArrivedAt.value_or(shownAt) - kContentLead);
    draw.result = resultFrameResult;
    draw.age = float(std::max(0.0, e));
    draw.contentAge = float(std::max(0.0, now - contentStart));
    return draw;
}

Animator::Rect Animator::smoothedResultFrameRect(const Rect& wanted, bool hold, const Rect& held, double now) {
    if (hold) {
        if (!resultFrameRect) resultFrameRect = held;
    } else if (!resultFrameRect) {
        resultFrameRect = wanted;
    } else {
        const double dt = now - resultFrameRectAt;
        const double k = dt < 0 ? 1 : std::exp(-std::min(dt, kRectLongestStep) / kRectSmoothing);
        for (int i = 0; i < 4; ++i)
            (*resultFrameRect)[i] += float((1 - k) * (wanted[i] - (*resultFrameRect)[i]));
    }
    resultFrameRectAt = now;
    return *resultFrameRect;
}
