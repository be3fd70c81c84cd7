// The end of the animator's frame: counting figures written into the frame's
// state, finished animations dropped, and the fades of the overlay-wide
// elements (break screens, popup, stats cards) read out for the drawing.
#include <algorithm>
#include <cmath>
#include <set>

#include "overlay/animator/animator_state.h"

namespace {

constexpr double kFigureSteps = 24;  // counting figures change 24 times a second

// The animation's value at the last 1/24 s step reached.
double steppedValue(const ScalarAnimation& a, double now) {
    const double begin = a.startTime + a.delay;
    const double t = now - begin;
    if (!(t > 0)) return a.from;
    if (t >= a.duration) return a.to;
    return a.value(begin + std::floor(t * kFigureSteps) / kFigureSteps);
}

bool finished(const ScalarAnimation& a, double now) { return now - a.startTime - a.delay >= a.duration; }

bool hasCents(double amount) {
    const double hundredths = std::round(std::fabs(amount) * 100);
    return std::fmod(hundredths, 100) != 0;
}

bool bulkFlipRuns(const BoardBulkFlipAnimation& f, double now) {
    const double e = now - f.startTime - BoardBulkFlipAnimation::slotDelay(f.slotIdx, f.direction);
    return e < (f.direction == BoardBulkFlipAnimation::Direction::riverFirst ? 0.3 : f.duration);
}

template <class Map, class Keep>
void keepOnly(Map& map, Keep keep) {
    std::erase_if(map, [&](const auto& entry) { return !keep(entry.second); });
}

void pruneSeat(Animator::SeatAnimState& s, double now) {
    auto flipRuns = [&](const CardFlipAnimation& f) { return now - f.startTime < f.duration; };
    keepOnly(s.holeCardFlips, flipRuns);
    keepOnly(s.holeCardUnflips, flipRuns);
    if (s.holeCardUnflips.empty()) s.latchedFoldCards.clear();
    if (s.stackFlashStart && now - *s.stackFlashStart >= 1.2) {
        s.stackFlashStart.reset();
        s.stackFlashDirection = 0;
    }
    if (s.stackCountAnim && finished(*s.stackCountAnim, now)) s.stackCountAnim.reset();
    if (s.actionBadgeEntrance && now - s.actionBadgeEntrance->startTime >= s.actionBadgeEntrance->duration)
        s.actionBadgeEntrance.reset();
    if (s.equityBadgeEntrance && now - s.equityBadgeEntrance->startTime >= s.equityBadgeEntrance->duration)
        s.equityBadgeEntrance.reset();
    if (s.seatExit && now - s.seatExit->startTime - s.seatExit->delay >= s.seatExit->duration) s.seatExit.reset();
    if (s.payoutDeltaStart && now - *s.payoutDeltaStart >= 6) {
        s.payoutDeltaValue.reset();
        s.payoutDeltaStart.reset();
    }
    if (s.seatEntrance &&
        now - s.seatEntrance->startTime >= SeatEntranceAnimation::length(s.seatEntrance->seatStaggerIdx))
        s.seatEntrance.reset();
    if (s.repositionStart && now - *s.repositionStart >= s.repositionDuration) {
        s.repositionStart.reset();
        s.repositionDuration = 0;
        s.displayedOriginY = s.repositionFromY = s.repositionTargetY;
        s.displayedScale = s.repositionFromScale = s.repositionTargetScale;
        if (s.displayedOriginXInitialized) s.displayedOriginX = s.repositionFromX = s.repositionTargetX;
    }
}

// A smoothstep fade: in while shown, out after hidden; none once fully out.
std::optional<float> breakScreenOpacity(const std::optional<double>& shownAt, const std::optional<double>& hiddenAt,
                                        double rampIn, double rampOut, double now) {
    if (shownAt) return float(Ease::smoothstep(Ease::clamp01((now - *shownAt) / rampIn)));
    if (!hiddenAt || now - *hiddenAt >= rampOut) return std::nullopt;
    return float(Ease::smoothstep(1 - Ease::clamp01((now - *hiddenAt) / rampOut)));
}

}  // namespace

void Animator::applyCountsAndPrune(RenderState& state, double now) {
    if (potAnim) {
        double pot = steppedValue(*potAnim, now);
        if (!chipsCarryCents && !hasCents(potAnim->to)) pot = std::round(pot);
        state.pot = pot;
        if (finished(*potAnim, now)) potAnim.reset();
    }
    for (auto& seat : state.seats) {
        const auto record = seatAnims.find(seat.seatId);
        if (record == seatAnims.end() || !record->second.winPctAnim) continue;
        seat.winPercentage = steppedValue(*record->second.winPctAnim, now);
        if (finished(*record->second.winPctAnim, now)) record->second.winPctAnim.reset();
    }
    keepOnly(boardCardFlips, [&](const CardFlipAnimation& f) { return now - f.startTime < f.duration; });
    keepOnly(boardBulkFlips, [&](const BoardBulkFlipAnimation& f) { return bulkFlipRuns(f, now); });
    if (boardBulkFlips.empty()) {
        latchedBoardForBulk.clear();
        if (lastPot <= 0) lastNonZeroPot = 0;
    }
    std::set<std::int64_t> inState;
    for (const auto& seat : state.seats) inState.insert(seat.seatId);
    for (auto it = seatAnims.begin(); it != seatAnims.end();) {
        pruneSeat(it->second, now);
        const bool gone = !it->second.lastVisible && !it->second.seatExit && !inState.count(it->first);
        it = gone ? seatAnims.erase(it) : std::next(it);
    }
    if (potBarTransition &&
        now - potBarTransition->startTime >=
            PotBarTransitionAnimation::duration(potBarTransition->kind, potBarTransition->drop))
        potBarTransition.reset();
    if (statsPopupTransition && now - statsPopupTransition->startTime >= 0.4) statsPopupTransition.reset();
}

std::optional<float> Animator::highlightsOpacity(double now) const {
    return breakScreenOpacity(highlightsShownAt, highlightsHiddenAt, 0.35, 0.3, now);
}

std::optional<float> Animator::startingSoonOpacity(double now) const {
    return breakScreenOpacity(startingSoonShownAt, startingSoonHiddenAt, 0.5, 0.6, now);
}

bool Animator::isBreakGraphicsUp(double now) const {
    return highlightsShownAt || bookendShownAt || (highlightsHiddenAt && now - *highlightsHiddenAt < 0.9);
}

bool Animator::isEndNightUp(double now) const {
    return endNightShownAt || (endNightHiddenAt && now - *endNightHiddenAt < 0.65);
}

std::optional<float> Animator::supernovaGlow(double now) const {
    if (!handTransition || handTransition->stinger != StingerKind::supernova) return std::nullopt;
    const auto glow = StingerTiming::supernovaGlow(now - handTransition->startTime);
    if (!glow) return std::nullopt;
    return float(*glow);
}

bool Animator::isManualStatsCardOnAir(double now) const {
    return std::any_of(statsCardShows.begin(), statsCardShows.end(),
                       [&](const StatsCardShow& s) { return s.manual && s.showAt <= now; });
}

bool Animator::isStatsPopupVisible(const RenderState& state, double now) const {
    if (isManualStatsCardOnAir(now) || finalResults.resultsUp || finalResults.nightOver) return false;
    if (state.showVpip) return true;
    return statsPopupTransition && statsPopupTransition->kind == StatsPopupTransitionAnimation::Kind::exiting &&
           now - statsPopupTransition->startTime < 0.4;
}

std::optional<StatsPopupTransitionAnimation::Pose> Animator::statsPopupPose(double now) const {
    if (!statsPopupTransition || !(now - statsPopupTransition->startTime < 0.4)) return std::nullopt;
    return StatsPopupTransitionAnimation::pose(statsPopupTransition->kind, now, statsPopupTransition->startTime);
}

std::vector<Animator::StatsCardDraw> Animator::statsCardDraws(double now) const {
    constexpr double kEntrance = 0.4, kSlide = 60, kMove = 0.3;
    std::vector<StatsCardDraw> draws;
    for (const auto& s : statsCardShows) {
        StatsCardDraw d;
        if (!s.exitStartedAt) {
            if (s.showAt > now) continue;  // pending
            const double p = Ease::out(Ease::clamp01((now - s.showAt) / kEntrance));
            d.opacity = float(p);
            d.translateX = float(kSlide * (1 - p));
        } else if (s.exitDuration > 0) {
            const double r = 1 - Ease::clamp01((now - *s.exitStartedAt) / s.exitDuration);
            d.opacity = float(r * r);
            d.translateX = float(kSlide * (1 - r * r));
            d.exiting = true;
        } else {
            // A zero-length exit still waiting for its start (a stinger's cut).
            if (!(s.showAt <= now && *s.exitStartedAt > now)) continue;
            d.opacity = 1;
            d.translateX = 0;
            d.exiting = true;
        }
        if (!(d.opacity > 0.001f)) continue;
        const bool moved = s.slot != s.slotWas || s.groupIs != s.groupWas;
        d.moveT = moved ? float(Ease::out(Ease::clamp01((now - s.groupChangedAt) / kMove))) : 1.0f;
        d.card = s.card;
        d.manual = s.manual;
        d.centered = s.centered;
        d.slot = s.slot;
        d.group = s.groupIs;
        d.slotWas = s.slotWas;
        d.groupWas = s.groupWas;
        d.age = float(std::max(0.0, now - s.showAt));
        d.lead = s.lead;
        draws.push_back(std::move(d));
    }
    return draws;
}
