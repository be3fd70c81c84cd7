// The stats cards on air, entering or leaving: at most two side by side, each
// with its slot, its group size and when these last changed, so the drawing
// can slide cards between positions.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "overlay/animator/animator_state.h"

int Animator::statsCardCapacity(double now) const {
    // The highlights reel fades out over 0.3 s; until then one card fits beside it.
    const bool reelGone = !highlightsShownAt && (!highlightsHiddenAt || *highlightsHiddenAt <= now - 0.3);
    return (reelGone ? 2 : 1) - (sportsSingleBoard ? 1 : 0);
}

int Animator::liveStatsCardCount() const {
    return int(std::count_if(statsCardShows.begin(), statsCardShows.end(),
                             [](const StatsCardShow& s) { return !s.exitStartedAt; }));
}

void Animator::presentStatsCard(StatsCardShow show, const std::function<bool(const StatsCardShow&)>& evict,
                                double now) {
    const int capacity = statsCardCapacity(now);
    if (capacity <= 0) return;
    if (liveStatsCardCount() >= capacity) {
        if (!evict || statsCardShows.empty()) return;
        auto victim = std::find_if(statsCardShows.begin(), statsCardShows.end(),
                                   [&](const StatsCardShow& s) { return !s.exitStartedAt && evict(s); });
        if (victim == statsCardShows.end()) return;
        if (victim->showAt > now) {
            statsCardShows.erase(victim);
        } else {
            victim->exitStartedAt = now;
            victim->exitDuration = 0.15;
        }
    }
    if (sportsSingleBoard)
        for (const auto& s : statsCardShows)
            if (s.exitStartedAt) show.showAt = std::max(show.showAt, *s.exitStartedAt + s.exitDuration);
    const int n = liveStatsCardCount();
    show.groupWas = show.groupIs = std::min(n + 1, 2);
    show.groupChangedAt = now;
    statsCardShows.push_back(std::move(show));
    const int index = int(statsCardShows.size()) - 1;
    reflowStatsCardSlots(index, false, now);
    statsCardShows[index].slotWas = statsCardShows[index].slot;
}

void Animator::reflowStatsCardSlots(int silentIndex, bool animateAll, double now) {
    std::vector<int> live;
    for (int i = 0; i < int(statsCardShows.size()); ++i)
        if (!statsCardShows[i].exitStartedAt) live.push_back(i);
    const int n = int(live.size());
    for (int i = 0; i < n; ++i) {
        auto& s = statsCardShows[live[i]];
        if (live[i] == silentIndex && !animateAll) {
            s.slot = i;
            continue;
        }
        if (s.slot != i || s.groupIs != n) {
            s.slotWas = s.slot;
            s.groupWas = s.groupIs;
            s.groupChangedAt = now;
            s.slot = i;
            s.groupIs = n;
        }
    }
}

double Animator::exitStartNoEarlierThanCut(double now) const {
    if (handTransition && handTransition->stinger == StingerKind::supernova &&
        handTransition->direction == HandTransitionAnimation::Direction::toLive)
        return std::max(now, handTransition->startTime + 1.85);
    return now;
}

void Animator::retireUnwantedManualCards(const std::vector<std::string>& active, double now, double exitDuration) {
    bool any = false;
    for (auto& s : statsCardShows) {
        if (s.exitStartedAt || !s.manual || std::find(active.begin(), active.end(), s.card) != active.end()) continue;
        s.exitStartedAt = exitStartNoEarlierThanCut(now);
        s.exitDuration = s.showAt > now ? 0 : exitDuration;
        any = true;
    }
    if (any) reflowStatsCardSlots(0, true, now);
}

void Animator::followWantedOrder(const std::vector<std::string>& wanted, double now) {
    std::vector<int> live;
    for (int i = 0; i < int(statsCardShows.size()); ++i)
        if (!statsCardShows[i].exitStartedAt) live.push_back(i);
    if (live.size() < 2) return;
    for (int i : live)
        if (statsCardShows[i].manual || !(statsCardShows[i].showAt > now)) return;
    auto rank = [&](const std::string& card) {
        auto it = std::find(wanted.begin(), wanted.end(), card);
        return it == wanted.end() ? std::numeric_limits<std::ptrdiff_t>::max() : it - wanted.begin();
    };
    std::vector<StatsCardShow> sorted;
    for (int i : live) sorted.push_back(statsCardShows[i]);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const StatsCardShow& a, const StatsCardShow& b) { return rank(a.card) < rank(b.card); });
    bool same = true;
    for (std::size_t k = 0; k < live.size(); ++k) same = same && sorted[k].card == statsCardShows[live[k]].card;
    if (same) return;
    for (std::size_t k = 0; k < live.size(); ++k) statsCardShows[live[k]] = sorted[k];
    reflowStatsCardSlots(0, true, now);
    for (int i : live) {
        statsCardShows[i].slotWas = statsCardShows[i].slot;
        statsCardShows[i].groupWas = statsCardShows[i].groupIs;
    }
}

bool Animator::statsCardDrawsBefore(int a, int b) const {
    const auto& x = statsCardShows.at(a);
    const auto& y = statsCardShows.at(b);
    if (x.manual != y.manual) return !x.manual;
    return x.slot > y.slot;
}

std::vector<std::string> Animator::onAirStatsCards(double now) const {
    std::vector<std::string> out;
    for (const auto& s : statsCardShows)
        if (s.showAt <= now) out.push_back(s.card);
    return out;
}

std::string Animator::statsCardStatusLine(double now) const {
    std::string want = "want=[";
    for (std::size_t i = 0; i < lastActiveStatsCards.size(); ++i) want += (i ? "," : "") + lastActiveStatsCards[i];
    want += "]";
    if (statsCardShows.empty()) return "show=none " + want;
    std::string line;
    for (std::size_t i = 0; i < statsCardShows.size(); ++i) {
        const auto& s = statsCardShows[i];
        char since[32];
        std::snprintf(since, sizeof since, "%+.2f", now - s.showAt);
        if (i) line += " | ";
        line += "show=" + s.card + "@" + std::to_string(s.slot) + "/" + std::to_string(s.groupIs) +
                " manual=" + (s.manual ? "true" : "false") + " since=" + since +
                " exiting=" + (s.exitStartedAt ? "true" : "false");
    }
    return line + " " + want;
}
