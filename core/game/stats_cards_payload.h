#pragma once
// The stats cards and stories of the night, sent in every snapshot under
// "stats_cards". Decoding never fails: each unreadable key keeps its default
// and each unreadable card is absent.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/stats_card_records.h"
#include "core/model/story_cards.h"
#include "overlay/moments/moment_payloads.h"

struct StatsCardsPayload {
    std::int64_t rotationIndex = 0;
    std::map<std::string, bool> gates;
    double lastPot = 0;
    std::int64_t lastHandNumber = 0;
    std::int64_t handsTonight = 0;
    std::map<std::string, std::int64_t> intervals;
    std::optional<std::vector<StatsCardLeader>> leaders;
    std::optional<StatsCardBiggestPot> biggestPot;
    std::optional<StatsCardHandOfNight> handOfNight;
    std::optional<StatsCardSpotlight> spotlight;
    StoryCardsData story;
    std::vector<std::string> directorOrder;
    std::optional<std::vector<std::string>> sportsDirectorOrder;
    std::optional<HandResult> handResult;

    static StatsCardsPayload decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const StatsCardsPayload&, const StatsCardsPayload&) = default;
};
