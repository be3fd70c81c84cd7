#include "overlay/animator/stats_card_scheduler.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"
#include "overlay/animator/stats_card_kinds.h"
#include "overlay/moments/row_fitting.h"

namespace {

bool contains(const std::vector<std::string>& list, const std::string& kind) {
    return std::find(list.begin(), list.end(), kind) != list.end();
}

// The candidates from the payload's rotation index on, wrapping round.
std::vector<std::string> inRotationOrder(const std::vector<std::string>& candidates,
                                         const StatsCardsPayload* payload) {
    const auto n = std::int64_t(candidates.size());
    const std::int64_t r = payload ? payload->rotationIndex : 0;
    const std::int64_t start = r < 0 ? 0 : r % n;
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < n; ++i) out.push_back(candidates[std::size_t((start + i) % n)]);
    return out;
}

template <class Consider, class InGroupA>
std::vector<std::string> rankByWalk(int count, const std::vector<std::string>& candidates,
                                    const StatsCardsPayload* payload, Consider consider, InGroupA inGroupA) {
    if (count < 1 || candidates.empty()) return {};
    std::vector<std::string> a, b;
    for (const auto& kind : inRotationOrder(candidates, payload)) {
        if (!consider(kind) || !statsCardPassesGate(kind, payload)) continue;
        (inGroupA(kind) ? a : b).push_back(kind);
    }
    const std::map<std::string, std::int64_t> none;
    const auto& intervals = payload ? payload->intervals : none;
    auto out = orderStatsCardsByInterval(a, intervals);
    for (auto& kind : orderStatsCardsByInterval(b, intervals)) out.push_back(std::move(kind));
    if (out.size() > std::size_t(count)) out.resize(std::size_t(count));
    return out;
}

std::vector<std::string> withData(const std::vector<std::string>& kinds, const RenderState& state) {
    std::vector<std::string> out;
    for (const auto& kind : kinds)
        if (statsCardHasData(kind, state)) out.push_back(kind);
    return out;
}

std::vector<std::string> sportsAutoTurn(const RenderState& state, int turn) {
    static const std::vector<std::string> kBase{"chip_counts", "vpip", "leaders"};
    static const std::vector<std::string> kStale{"chip_counts", "vpip"};
    const StatsCardsPayload* payload = state.storedStats.payload();
    std::vector<std::string> list;
    bool consultsDirector = false;
    if (state.handNumber != 0 && (!payload || payload->lastHandNumber != state.handNumber)) {
        list = kStale;  // this hand's stats are not in yet
    } else if (!payload) {
        list = kBase;
    } else {
        consultsDirector = true;
        if (payload->sportsDirectorOrder) list = *payload->sportsDirectorOrder;
        for (const auto& kind : payload->directorOrder)
            if (kind != "stats_plug") list.push_back(kind);
        list.insert(list.end(), kBase.begin(), kBase.end());
    }
    std::set<std::string> seen;
    const auto available = uniqueAvailableStatsCards(list, seen, state);
    if (available.empty() && consultsDirector && contains(payload->directorOrder, "stats_plug") &&
        statsCardHasData("stats_plug", state))
        return {"stats_plug"};
    return rotatingWindow(available, 1, turn);
}

}  // namespace

std::vector<std::string> orderStatsCardsByInterval(const std::vector<std::string>& kinds,
                                                   const std::map<std::string, std::int64_t>& intervals) {
    if (kinds.size() < 2) return kinds;
    auto key = [&](const std::string& kind) {
        const auto at = intervals.find(kind);
        return at == intervals.end() ? std::int64_t{1} : std::max<std::int64_t>(1, at->second);
    };
    auto out = kinds;
    std::stable_sort(out.begin(), out.end(), [&](const auto& x, const auto& y) { return key(x) > key(y); });
    return out;
}

bool statsCardPassesGate(const std::string& kind, const StatsCardsPayload* payload) {
    if (!payload) return true;
    const auto at = payload->gates.find(kind);
    return at == payload->gates.end() || at->second;
}

std::vector<std::string> rankStatsCardColumn(int count, const std::vector<std::string>& candidates,
                                             const StatsCardsPayload* payload,
                                             const std::vector<std::string>& allowed, const RenderState& state) {
    return rankByWalk(
        count, candidates, payload, [&](const std::string& kind) { return contains(allowed, kind); },
        [&](const std::string& kind) { return statsCardHasData(kind, state); });
}

std::vector<std::string> rankLockedStatsCards(const RenderState& state, const std::vector<std::string>& candidates,
                                              int count) {
    return rankByWalk(
        count, candidates, state.storedStats.payload(),
        [&](const std::string& kind) { return state.lockedStatsCards.count(kind) > 0; },
        [&](const std::string& kind) { return statsCardAllowed(kind, state); });
}

std::vector<std::string> statsCardsFromLayout(bool custom, const std::vector<std::string>& left,
                                              const std::vector<std::string>& right, const RenderState& state,
                                              int slots, int turn) {
    if (slots < 1) return {};
    const StatsCardsPayload* payload = state.storedStats.payload();
    if (!custom) {
        if (state.sportsMode) return sportsAutoTurn(state, turn);
        return rotatingWindow(withData(payload ? payload->directorOrder : std::vector<std::string>{}, state), slots,
                              turn);
    }
    std::vector<const std::vector<std::string>*> columns;
    for (const auto* column : {&left, &right})
        if (!column->empty()) columns.push_back(column);
    if (columns.empty()) return {};
    int innerTurn = turn;
    if (state.sportsMode) {
        // One column per turn, taking turns; the page inside a column moves on
        // once every column has had its turn.
        const int c = int(columns.size());
        const int first = ((turn % c) + c) % c;
        std::rotate(columns.begin(), columns.begin() + first, columns.end());
        innerTurn = turn / c;
    }
    std::vector<std::string> out;
    for (const auto* column : columns) {
        if (int(out.size()) >= slots) break;
        std::vector<std::string> allowed;
        for (const auto& kind : *column)
            if (!isStoryCardKind(kind) || statsCardHasData(kind, state)) allowed.push_back(kind);
        auto pick = rankStatsCardColumn(1, *column, payload, allowed, state);
        if (innerTurn >= 1) {
            const auto ranked = withData(
                rankStatsCardColumn(int(column->size()), *column, payload, allowed, state), state);
            if (ranked.size() >= 2) pick = rotatingWindow(ranked, 1, innerTurn);
        }
        for (auto& kind : pick)
            if (!contains(out, kind)) out.push_back(std::move(kind));
    }
    return out;
}

std::vector<std::string> statsCardsForTurn(const RenderState& state, int slots, int turn) {
    if (slots < 1) return {};
    if (state.sportsMode) slots = 1;
    if (breakChipCountsOnlyActive(state)) return {"chip_counts"};
    if (const auto& layout = state.statsLayout)
        return statsCardsFromLayout(layout->mode == StatsLayoutRender::Mode::custom, layout->left, layout->right,
                                    state, slots, turn);
    if (turn <= 0) return rankLockedStatsCards(state, statsCardKinds(), slots);
    std::vector<std::string> eligible;
    for (const auto& kind : rankLockedStatsCards(state, statsCardKinds(), int(statsCardKinds().size())))
        if (state.lockedStatsCards.count(kind) && statsCardHasData(kind, state)) eligible.push_back(kind);
    if (int(eligible.size()) > slots) return rotatingWindow(eligible, slots, turn);
    return rankLockedStatsCards(state, statsCardKinds(), slots);
}

bool breakChipCountsOnlyActive(const RenderState& state) {
    return state.breakChipCountsOnly && state.tournamentEnabled && state.tournamentIsBreak &&
           !state.tournamentCompleted && statsCardPassesGate("chip_counts", state.storedStats.payload()) &&
           statsCardAllowed("chip_counts", state);
}

// --- Sending shows away ---

void Animator::retireLiveStatsCards(const std::function<bool(const StatsCardShow&)>& select, double now,
                                    double exitDuration) {
    bool any = false;
    for (auto& s : statsCardShows) {
        if (s.exitStartedAt || !select(s)) continue;
        s.exitStartedAt = exitStartNoEarlierThanCut(now);
        s.exitDuration = s.showAt > now ? 0 : exitDuration;  // never appeared: gone at once
        any = true;
    }
    if (any) reflowStatsCardSlots(0, true, now);
}

void Animator::retireStatsCardsNotIn(const std::set<std::string>& keep, double now, double exitDuration) {
    retireLiveStatsCards([&](const StatsCardShow& s) { return !s.manual && !keep.count(s.card); }, now,
                         exitDuration);
}

void Animator::retireDisallowedStatsCards(bool chipCountsOnly, const std::optional<std::set<std::string>>& layout,
                                          const RenderState& state, double now, double exitDuration) {
    const StatsCardsPayload* payload = state.storedStats.payload();
    retireLiveStatsCards(
        [&](const StatsCardShow& s) {
            if (s.manual) return false;
            if (chipCountsOnly && s.card != "chip_counts") return true;
            if (layout) return !layout->count(s.card);
            return !state.lockedStatsCards.count(s.card) || !statsCardPassesGate(s.card, payload);
        },
        now, exitDuration);
}

void Animator::retireStatsCards(const std::set<std::string>& cards, double now, double exitDuration) {
    retireLiveStatsCards([&](const StatsCardShow& s) { return cards.count(s.card) > 0; }, now, exitDuration);
}

void Animator::sortStatsCardShowIndices(std::vector<int>& indices) const {
    std::stable_sort(indices.begin(), indices.end(), [&](int a, int b) { return statsCardDrawsBefore(a, b); });
}
