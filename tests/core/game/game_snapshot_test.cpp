#include "core/game/game_snapshot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

platform::Result<GameSnapshot, DecodeError> decodeText(const std::string& text) { return GameSnapshot::decodeBytes(text); }

}  // namespace

TEST(GameSnapshot, EmptyObjectGivesEmptySnapshot) {
    auto s = decodeText("{}");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(*s, GameSnapshot{});
    EXPECT_EQ(s->encode(), json::object());
}

TEST(GameSnapshot, StrictMembersFailTheWholeSnapshot) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {R"({"pot": null})", true},
        {R"({"pot": "12"})", false},
        {R"({"num_seats": 9.0})", true},
        {R"({"num_seats": 9.5})", false},
        {R"({"num_seats": 1e30})", false},                    // beyond 64 bits
        {R"({"state_version": 18446744073709551615})", false},  // beyond signed 64 bits
        {R"({"show_vpip": 1})", false},
        {R"({"glint_seat_generations": {"3": 2}})", true},
        {R"({"glint_seat_generations": {"3": "2"}})", false},
        {R"({"tournament": {"level": "x", "name": 4}})", true},
        {R"({"tournament": 3})", false},
        {R"({"seats": [{"seat_id": 1}, {"name": "x"}]})", false},
        {R"({"clock": 5})", true},
        {R"({"unknown_member": [1, {"a": true}]})", true},
        {R"({"blinds": {"small_blind": 1, "ante": "x"}})", false},
        {R"({"session_vpip": {"ann": {"hands": 3, "vpip_hands": 1}}})", false},
        {R"({"player_profits": {"ann": {"name": "Ann", "profit": 5}}})", true},
        {R"({"squid_game": []})", false},
        {R"({"stats_cards": "x", "end_night": 4, "outs": 1})", true},
        {R"({"boards": [["AS"], [2]]})", false},
        {R"([])", false},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeText(c.text).ok(), c.ok) << c.text;
}

TEST(GameSnapshot, DecodesNestedBlocksAndEncodesBack) {
    auto s = decodeText(R"({
        "seats": [{"seat_id": 3, "name": "Ann", "cards": ["7H", "AS"], "stack": 150, "in_hand": true,
                   "last_action": {"type": "raise", "amount": 1200, "raise_count": 4}}],
        "pot": 12.5, "num_seats": 9, "clock": {"alerts": false}, "blinds": {"small_blind": 1, "big_blind": 2},
        "tournament": {"places": [{"place": 3}, {"place": 1}, null, {"place": 0}, {"place": 2}]},
        "squid_game": {"active": true, "squids": {"3": 2}}, "state_version": 7})");
    ASSERT_TRUE(s.ok()) << s.error().message;
    ASSERT_EQ(s->seats->size(), 1u);
    EXPECT_EQ((*s->seats)[0].lastAction, "4-BET 1.2K");
    EXPECT_TRUE(s->clock->tvPlaysAlerts);
    EXPECT_FALSE(s->blinds->ante.has_value());
    ASSERT_EQ(s->tournament->places.size(), 3u);
    EXPECT_EQ(s->tournament->places[0].place, 1);
    EXPECT_EQ(s->tournament->places[2].place, 3);

    auto again = GameSnapshot::decode(s->encode());
    ASSERT_TRUE(again.ok()) << again.error().message;
    // The clock block is written as an empty object, so its flag does not survive.
    EXPECT_FALSE(again->clock->tvPlaysAlerts);
    again->clock = s->clock;
    EXPECT_TRUE(*again == *s);

    GameSnapshot potOnly;
    potOnly.pot = 12.5;
    EXPECT_EQ(potOnly.encode(), json({{"pot", 12.5}}));
}

TEST(GameSnapshot, ParseCapsRefuseOversizeDeepAndInvalidText) {
    std::string deep(100, '[');
    deep += std::string(100, ']');
    EXPECT_FALSE(JsonDocument::parse(deep).ok());
    EXPECT_TRUE(JsonDocument::parse(R"({"name": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})").ok());
    EXPECT_FALSE(JsonDocument::parse(std::string(32, ' '), JsonLimits{16, 64}).ok());
    EXPECT_FALSE(JsonDocument::parse("{\"name\": \"\xff\xfe\"}").ok());
    EXPECT_FALSE(JsonDocument::parse("{\"pot\": ").ok());
}

TEST(GameSnapshot, HeaderReadsTopLevelOnlyFromTheSharedDocument) {
    // A player named like the time stamp must not steer the ordering check.
    auto doc = JsonDocument::parse(R"({"seats": [{"seat_id": 1, "name": "\"ts\":99"}], "ts": 12.5, "state_version": 4.0})");
    ASSERT_TRUE(doc.ok());
    auto header = readSnapshotHeader(*doc);
    EXPECT_EQ(header.stateVersion, 4);
    EXPECT_EQ(header.ts, 12.5);
    EXPECT_FALSE(header.actionOn.has_value());
    EXPECT_TRUE(GameSnapshot::decode(*doc).ok());
}

TEST(GameSnapshot, SideGamesMergeKeepsGamesNotCarried) {
    auto first = decodeText(R"({"nit_game": {"active": true}, "squid_game": {"active": true}})");
    auto second = decodeText(R"({"squid_game": {"active": false}})");
    auto none = decodeText(R"({"pot": 1})");
    ASSERT_TRUE(first.ok() && second.ok() && none.ok());
    auto stored = mergeSideGames(std::nullopt, *first);
    ASSERT_TRUE(stored.has_value());
    stored = mergeSideGames(stored, *second);
    EXPECT_TRUE(stored->nit->active);
    EXPECT_FALSE(stored->squid->active);
    EXPECT_FALSE(mergeSideGames(std::nullopt, *none).has_value());
}
