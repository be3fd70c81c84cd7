// The animator's side of the outs timeline: the heartbeat switch, the hand-over
// of hits and heartbeat changes to the frame step, and the hit shake and flash
// the seat drawing asks for.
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

std::array<float, 2> OutsTimeline::hitShake(std::int64_t seatId, double now) const {
    auto it = hits.find(seatId);
    if (it == hits.end()) return {0, 0};
    const double e = now - it->second.at;
    if (!(e >= 0 && e < 0.6)) return {0, 0};
    // A quick tremor that dies away over the 0.6 s.
    const double amplitude = 7.0 * (1 - e / 0.6) * (1 - e / 0.6);
    return {float(amplitude * std::sin(e * 95.0)), float(0.5 * amplitude * std::cos(e * 71.0))};
}

float OutsTimeline::hitFlash(std::int64_t seatId, double now) const {
    auto it = hits.find(seatId);
    if (it == hits.end()) return 0;
    const double e = now - it->second.at;
    if (!(e >= 0) || e >= kHitHoldSeconds) return 0;
    if (e < 0.09) return float(e / 0.09);
    if (e < 0.35) return 1;
    return float(1 - (e - 0.35) / (kHitHoldSeconds - 0.35));
}

bool OutsTimeline::isAnimating(double now) const {
    for (const auto& [id, h] : hits)
        if (now - h.at < kHitHoldSeconds) return true;
    for (const auto& [id, s] : current)
        if (s.shownAt > now) return true;
    for (const auto& s : leaving)
        if (now < s.hiddenAt.value_or(now) + kExitSeconds) return true;
    return false;
}
