// The animator's side of the outs timeline: the heartbeat switch, the hand-over
// of hits and heartbeat changes to the frame step, the hit shake and glows the
// seat and board drawing ask for, and whether anything of it still moves.
#include <algorithm>
#include <cmath>
#include <utility>

#include "overlay/moments/outs_timeline.h"

void OutsTimeline::updateHeartbeat(bool handActive, double now) {
    // A hit found by this very update has at = now + 0.1.
    const bool freshHit = std::any_of(newHits.begin(), newHits.end(),
                                      [&](const Hit& h) { return h.at - 0.1 >= now - 0.001; });
    if (heartbeatOn && (freshHit || !handActive || current.empty())) {
        heartbeatOn = false;
        heartbeatChanges.push_back({false, now});
    }
    if (handActive && !heartbeatOn && !current.empty()) {
        const auto shown = currentShownTimes();
        double from = *std::min_element(shown.begin(), shown.end());
        double afterHits = now;
        if (!hits.empty()) {
            double latest = -INFINITY;
            for (const auto& [id, h] : hits) latest = std::max(latest, h.at);
            afterHits = latest - 0.1 + 2.5;
        }
        heartbeatOn = true;
        heartbeatChanges.push_back({true, std::max({from, afterHits, now})});
    }
}

std::vector<OutsTimeline::Hit> OutsTimeline::takeNewHits() { return std::exchange(newHits, {}); }

std::vector<OutsTimeline::HeartbeatChange> OutsTimeline::takeHeartbeatChanges() {
    return std::exchange(heartbeatChanges, {});
}

namespace {

// The glow of a hit at age t (seconds after its `at`): a quick rise that
// starts just before `at`, a hold, then a squared fade to dark at 1.8 s.
double hitEnvelope(double t) {
    if (t <= -0.02 || t >= OutsTimeline::kHitHoldSeconds) return 0;
    if (t < 0.07) return (t + 0.02) / 0.09;
    if (t < 0.35) return 1;
    const double fall = 1 - (t - 0.35) / (OutsTimeline::kHitHoldSeconds - 0.35);
    return fall * fall;
}

}  // namespace

std::array<float, 2> OutsTimeline::hitShake(std::int64_t seatId, double now) const {
    auto it = hits.find(seatId);
    if (it == hits.end()) return {0, 0};
    const double t = now - it->second.at;
    if (t < 0 || t >= 0.6) return {0, 0};
    // Two sideways shakes (9 and 13 a second) over a smaller vertical one (11
    // a second), dying away over the 0.6 s.
    const double a = (1 - t / 0.6) * std::exp(-6.5 * t);
    const double dx =
        18 * a * (0.65 * std::sin(56.548667764616276 * t + 0.4) + 0.35 * std::sin(81.68140899333463 * t + 1.9));
    const double dy = 7 * a * std::sin(69.11503837897544 * t + 2.6);
    return {float(dx), float(dy)};
}

float OutsTimeline::seatHitGlow(std::int64_t seatId, double now) const {
    auto it = hits.find(seatId);
    return it == hits.end() ? 0 : float(hitEnvelope(now - it->second.at));
}

float OutsTimeline::cardHitGlow(const std::string& card, double now) const {
    if (hits.empty() || card.empty()) return 0;
    const auto key = matchKey(card);
    double level = 0;
    for (const auto& [id, hit] : hits)
        if (matchKey(hit.card) == key) level = std::max(level, hitEnvelope(now - hit.at));
    return float(level);
}

bool OutsTimeline::isAnimating(double now) const {
    for (const auto& [id, h] : hits)
        if (now < h.at + kHitHoldSeconds) return true;
    // A strip's cards are revealed one after another (at most 20 counted).
    for (const auto& [id, s] : current) {
        const auto cards = std::min<std::size_t>(s.entry.seat.outs.size() + s.entry.seat.chop.size(), 20);
        if (now < s.shownAt + double(cards) * 0.035 + 0.14 + 0.3) return true;
    }
    for (const auto& s : leaving)
        if (!s.hiddenAt || now < *s.hiddenAt + kExitSeconds) return true;
    return false;
}
