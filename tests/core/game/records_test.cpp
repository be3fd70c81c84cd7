#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/game/end_night.h"
#include "core/game/leaderboard.h"
#include "core/game/side_records.h"
#include "core/game/stats_cards_payload.h"
#include "core/game/tournament_info.h"

using nlohmann::json;

TEST(TournamentInfo, MembersFallBackOneByOne) {
    auto empty = TournamentInfo::decode(json::object());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, TournamentInfo{});
    EXPECT_EQ(empty->format, "freezeout");

    auto t = TournamentInfo::decode(json::parse(R"({"level": 7.0, "format": 3,
        "next": {"small_blind": 1, "big_blind": 2, "ante": 0}, "places": [{"place": 1}, 4],
        "cash_outs": [null, {"name": "A"}, null]})"));
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t->level, 7);
    EXPECT_EQ(t->format, "freezeout");
    EXPECT_FALSE(t->next.has_value());
    EXPECT_TRUE(t->places.empty());
    EXPECT_EQ(t->cashOuts.size(), 1u);
    EXPECT_FALSE(TournamentInfo::decode(json::array()).ok());

    auto again = TournamentInfo::decode(t->encode());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *t);
}

TEST(SideRecords, RunItTwiceClockAndAnyCodable) {
    auto rit = RunItTwiceSnapshot::decode(json::parse(R"({"active": true, "shared_count": "2"})"));
    ASSERT_TRUE(rit.ok());
    EXPECT_TRUE(rit->active);
    EXPECT_EQ(rit->sharedCount, 0);
    EXPECT_TRUE(SnapshotClockBlock::decode(json::parse(R"({"alerts": 0})")).tvPlaysAlerts);
    EXPECT_FALSE(SnapshotClockBlock::decode(json::parse(R"({"alerts": null})")).tvPlaysAlerts);
    EXPECT_EQ(AnyCodable::decode(json(5)).value, (AnyCodable{std::int64_t{5}}).value);
    EXPECT_EQ(AnyCodable::decode(json(5.5)).value, (AnyCodable{5.5}).value);
    EXPECT_EQ(AnyCodable::decode(json(nullptr)).value, (AnyCodable{std::string()}).value);
    EXPECT_FALSE(AutoSceneSwitchMessage::decodeBytes(std::string_view(R"({"type": "auto_scene_switch"})")).ok());
    auto scene = AutoSceneSwitchMessage::decodeBytes(std::string_view(R"({"type": "auto_scene_switch", "scene_id": 2})"));
    ASSERT_TRUE(scene.ok());
    EXPECT_FALSE(scene->actionSeat.has_value());
}

TEST(StatsCardsPayload, BadCardsCostOnlyThemselves) {
    auto p = StatsCardsPayload::decode(json::parse(R"({"rotation_index": 0, "hand_number": 15,
        "gates": {"a": true, "b": 1}, "intervals": {"a": 2.5}, "last_pot": 57,
        "director": {"sports_order": ["x"]},
        "cards": {"biggest_pot": {"amount": 47.0, "winners": ["A", "B"], "winner": null, "lit": [0, 1, 3, 4]},
                  "bluff": {"who": "A"}, "hero_call": 4, "leaders": [{"net": "12"}],
                  "spotlight": {"name": "", "hands": 3},
                  "hand_of_night": {"player": "A", "rank_name": "Flush", "hole_cards": ["7h", " as"]},
                  "stacks": {"x": 1}}})"));
    EXPECT_EQ(p.lastHandNumber, 15);
    EXPECT_EQ(p.lastPot, 57.0);
    EXPECT_TRUE(p.gates.empty());
    EXPECT_TRUE(p.intervals.empty());
    EXPECT_TRUE(p.directorOrder.empty());
    EXPECT_FALSE(p.sportsDirectorOrder.has_value());
    ASSERT_TRUE(p.biggestPot.has_value());
    EXPECT_FALSE(p.biggestPot->winner.has_value());
    EXPECT_TRUE(p.story.bluff.has_value());
    EXPECT_FALSE(p.story.heroCall.has_value());
    EXPECT_FALSE(p.story.stacks.has_value());
    EXPECT_FALSE(p.leaders.has_value());
    ASSERT_TRUE(p.spotlight.has_value());
    EXPECT_EQ(p.handOfNight->holeCards, (std::vector<std::string>{" as", "7h"}));
    EXPECT_EQ(StatsCardsPayload::decode(p.encode()), p);

    StatsCardsPayload defaults;
    json written = defaults.encode();
    EXPECT_EQ(written["cards"], json::object());
    EXPECT_EQ(written["gates"], json::object());
    EXPECT_FALSE(written.contains("director"));
    EXPECT_EQ(StatsCardsPayload::decode(json("x")), defaults);

    StatsCardsPayload emptyLeaders;
    emptyLeaders.leaders.emplace();
    EXPECT_EQ(StatsCardsPayload::decode(emptyLeaders.encode()), emptyLeaders);
}

TEST(EndNightPayload, LenientBlockWithStrictRows) {
    EXPECT_EQ(EndNightPayload::decode(json("x")), EndNightPayload{});
    auto p = EndNightPayload::decode(json::parse(R"({"players": [{"name": ""}, {"name": "A"}],
        "hold_seconds": 7.5, "biggest_pot": {"pot": 120}, "places": [{"place": 0, "name": "x"}, {"place": 1, "name": "B"}],
        "entries": 40, "mode": "Tournament"})"));
    ASSERT_EQ(p.players.size(), 1u);
    EXPECT_EQ(p.holdSeconds, 15);
    ASSERT_TRUE(p.biggestPot.has_value());
    EXPECT_TRUE(p.biggestPot->winners.empty());
    EXPECT_EQ(p.places.size(), 1u);
    EXPECT_EQ(p.mode, "Tournament");
    EXPECT_EQ(EndNightPayload::decode(p.encode()), p);
    EXPECT_TRUE(EndNightPayload::decode(json::parse(R"({"players": [{"name": "A", "net": "3"}]})")).players.empty());
}

TEST(Leaderboard, StrictAnswers) {
    EXPECT_TRUE(LeaderboardResponse::decodeBytes(std::string_view("{}")).ok());
    EXPECT_FALSE(LeaderboardResponse::decodeBytes(std::string_view(R"({"leaderboard": [{"current_stack": 1}]})")).ok());
    auto stats = PlayerStatsResponse::decodeBytes(std::string_view(R"({"stats": {"hands_played": 12}})"));
    ASSERT_TRUE(stats.ok());
    EXPECT_EQ(stats->stats->handsPlayed, 12);
    EXPECT_FALSE(PlayerStatsResponse::decodeBytes(std::string_view(R"({"stats": {"hands_played": 12.5}})")).ok());
    EXPECT_FALSE(PlayerStatsResponse::decodeBytes(std::string_view(R"({"stats": {"vpip": "3"}})")).ok());
}
