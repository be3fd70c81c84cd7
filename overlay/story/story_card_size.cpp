#include "overlay/story/story_card_size.h"

#include <algorithm>
#include <array>
#include <utility>

std::optional<LayoutSize> storyCardSize(std::string_view kind) {
    static constexpr std::array<std::pair<std::string_view, LayoutSize>, 6> sizes{{
        {"hindsight", {708, 298}},
        {"hand_of_the_night", {762, 372}},
        {"equity_swing", {710, 248}},
        {"high_hand", {690, 286}},
        {"payouts", {600, 360}},
        {"player_bio", {640, 360}},
    }};
    for (const auto& [key, size] : sizes)
        if (key == kind) return size;
    return std::nullopt;
}

float storyCardWidth(std::string_view kind, bool fixedSize) {
    if (fixedSize)
        if (auto size = storyCardSize(kind)) return size->width;
    static constexpr std::array<std::string_view, 16> wide{
        "night_chart", "table_types", "hand_of_the_night", "action_leaders", "high_hand",  "stacks_bb",
        "ranges",      "player_bio",  "best_preflop",      "worst_flop",     "avg_raise",  "avg_equity",
        "worst_winner", "best_fold",  "three_bet",         "showdown_wins"};
    return std::find(wide.begin(), wide.end(), kind) != wide.end() ? 560.0f : 480.0f;
}
