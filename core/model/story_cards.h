#pragma once
// The stories of the night that the backend sends with the stats cards: one
// optional record per story kind. Each story record reads from one JSON object
// and writes back the object it read; equality compares the whole record.
// The story cards read the members they draw from the record's fields.
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "core/game/json_value.h"
#include "platform/result.h"

template <class Kind>
struct StoryRecord {
    JsonValue fields;

    // Fails when the value is not a JSON object.
    static platform::Result<StoryRecord, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const StoryRecord&, const StoryRecord&) = default;
};

// Every story record type, its key in the stats cards' "cards" object and its
// field in StoryCardsData. Several keys share one record type.
#define FC_STORY_RECORD_TYPES(X) \
    X(StoryBluff) X(StoryHeroCall) X(StoryEquitySwing) X(StoryCooler) X(StoryHindsight) \
    X(StoryHandOfTheNight) X(StoryHighHand) X(StoryNightChart) X(StorySwing) X(StoryHotStreak) \
    X(StoryHotCold) X(StoryDrought) X(StoryRivalry) X(StoryTableTypes) X(StoryTableMoves) \
    X(StoryCardLuck) X(StoryBestPreflop) X(StoryWorstFlop) X(StoryAvgRaise) X(StoryPercentRows) \
    X(StoryPlayerHand) X(StoryGoodFold) X(StoryWorstShowdown) X(StoryUsualVPIP) X(StoryRanges) \
    X(StoryEliminated) X(StoryBubble) X(StoryPayouts) X(StoryStacks) X(StoryStatsPlug) X(StoryPlayerBio)

#define FC_STORY_FIELDS(X) \
    X("bluff", bluff, StoryBluff) \
    X("hero_call", heroCall, StoryHeroCall) \
    X("equity_swing", equitySwing, StoryEquitySwing) \
    X("cooler", cooler, StoryCooler) \
    X("hindsight", hindsight, StoryHindsight) \
    X("hand_of_the_night", handOfTheNight, StoryHandOfTheNight) \
    X("high_hand", highHand, StoryHighHand) \
    X("night_chart", nightChart, StoryNightChart) \
    X("swing", swing, StorySwing) \
    X("hot_streak", hotStreak, StoryHotStreak) \
    X("hot_cold", hotCold, StoryHotCold) \
    X("drought", drought, StoryDrought) \
    X("rivalry", rivalry, StoryRivalry) \
    X("table_types", tableTypes, StoryTableTypes) \
    X("action_leaders", actionLeaders, StoryTableTypes) \
    X("table_moves", tableMoves, StoryTableMoves) \
    X("card_luck", cardLuck, StoryCardLuck) \
    X("best_preflop", bestPreflop, StoryBestPreflop) \
    X("worst_flop", worstFlop, StoryWorstFlop) \
    X("avg_raise", avgRaise, StoryAvgRaise) \
    X("avg_equity", avgEquity, StoryPercentRows) \
    X("worst_winner", worstWinner, StoryPlayerHand) \
    X("best_fold", bestFold, StoryPlayerHand) \
    X("good_fold", goodFold, StoryGoodFold) \
    X("worst_showdown", worstShowdown, StoryWorstShowdown) \
    X("three_bet", threeBet, StoryPercentRows) \
    X("showdown_wins", showdownWins, StoryPercentRows) \
    X("usual_vpip", usualVpip, StoryUsualVPIP) \
    X("ranges", ranges, StoryRanges) \
    X("eliminated", eliminated, StoryEliminated) \
    X("bubble", bubble, StoryBubble) \
    X("payouts", payouts, StoryPayouts) \
    X("stacks_bb", stacks, StoryStacks) \
    X("stats_plug", statsPlug, StoryStatsPlug) \
    X("player_bio", playerBio, StoryPlayerBio)

#define FC_DECLARE_STORY(Type) \
    struct Type##Kind;         \
    using Type = StoryRecord<Type##Kind>;
FC_STORY_RECORD_TYPES(FC_DECLARE_STORY)
#undef FC_DECLARE_STORY

// The thirty-five stories of the night; every one absent by default.
struct StoryCardsData {
#define FC_STORY_FIELD(key, field, Type) std::optional<Type> field;
    FC_STORY_FIELDS(FC_STORY_FIELD)
#undef FC_STORY_FIELD

    friend bool operator==(const StoryCardsData&, const StoryCardsData&) = default;
};

// The stats cards locked on until the operator changes them.
const std::set<std::string>& defaultLockedStatsCards();
