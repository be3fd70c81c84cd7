#include "overlay/animator/stats_card_kinds.h"

#include <algorithm>

#include "core/model/render_state.h"
#include "overlay/cards/stats/stat_selection.h"
#include "overlay/cards/stats/stats_card_needs.h"

const std::vector<std::string>& statsCardKinds() {
    static const std::vector<std::string> kinds{
        "vpip",         "leaders",      "chip_counts",    "biggest_pot", "bluff",          "hero_call",
        "equity_swing", "cooler",       "hindsight",      "hand_of_the_night", "high_hand", "night_chart",
        "swing",        "hot_streak",   "hot_cold",       "drought",     "rivalry",        "table_types",
        "card_luck",    "best_preflop", "worst_flop",     "avg_raise",   "avg_equity",     "worst_winner",
        "best_fold",    "three_bet",    "showdown_wins",  "ranges",      "action_leaders", "table_moves",
        "stats_plug",   "player_bio",   "eliminated",     "bubble",      "payouts",        "stacks_bb"};
    return kinds;
}

const std::vector<std::string>& storyCardKinds() {
    static const std::vector<std::string> kinds(statsCardKinds().begin() + 4, statsCardKinds().end());
    return kinds;
}

bool isStoryCardKind(const std::string& kind) {
    const auto& stories = storyCardKinds();
    return std::find(stories.begin(), stories.end(), kind) != stories.end();
}

bool statsCardHasData(const std::string& kind, const RenderState& state) {
    const StatsCardsPayload* stats = state.storedStats.payload();
    if (isStoryCardKind(kind)) return stats && hasStory(stats->story, kind);
    if (kind == "vpip") return !state.vpipData.empty();
    if (kind == "leaders") return stats && stats->leaders && !stats->leaders->empty();
    if (kind == "chip_counts") return !StatsPopup::chipRows(state).empty();
    if (kind == "biggest_pot") return stats && stats->biggestPot;
    if (kind == "hand_of_night") return stats && stats->handOfNight;
    return false;
}

bool statsCardAllowed(const std::string& kind, const RenderState& state) {
    if (const auto& layout = state.statsLayout) {
        if (layout->mode == StatsLayoutRender::Mode::custom) {
            const bool listed = std::find(layout->left.begin(), layout->left.end(), kind) != layout->left.end() ||
                                std::find(layout->right.begin(), layout->right.end(), kind) != layout->right.end();
            if (!listed) return false;
        }
        return statsCardHasData(kind, state);
    }
    return state.lockedStatsCards.count(kind) && statsCardHasData(kind, state);
}

std::vector<std::string> uniqueAvailableStatsCards(const std::vector<std::string>& kinds,
                                                   std::set<std::string>& seen, const RenderState& state) {
    std::vector<std::string> out;
    for (const auto& kind : kinds)
        if (seen.insert(kind).second && statsCardHasData(kind, state)) out.push_back(kind);
    return out;
}
