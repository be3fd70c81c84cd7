#include "core/game/seat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::json;

TEST(Seat, LastActionLabels) {
    struct Case {
        const char* lastAction;
        const char* label;
    };
    const Case cases[] = {
        {R"("check")", "CHECK"},
        {R"("all_in")", "ALL IN"},
        {R"({"type": "call", "amount": 40})", "CALL 40"},
        {R"({"type": "call", "amount": 0})", "CALL"},
        {R"({"type": "call"})", "CALL"},
        {R"({"type": "call", "amount": "40"})", "CALL"},
        {R"({"type": "bet", "amount": 12.5})", "BET 12.50"},
        {R"({"type": "bet", "amount": 2500})", "BET 2.5K"},
        {R"({"type": "bet", "amount": 3000})", "BET 3K"},
        {R"({"type": "bet"})", "BET 0"},
        {R"({"type": "raise", "amount": 1200, "raise_count": 2})", "RAISE 1.2K"},
        {R"({"type": "raise", "amount": 1200, "raise_count": 4})", "4-BET 1.2K"},
        {R"({"type": "raise", "amount": 1200, "raise_count": 3.9})", "3-BET 1.2K"},
        {R"({"type": "raise", "amount": 1200, "raise_count": 1e300})", "RAISE 1.2K"},
        {R"({"type": "StRaDdLe", "amount": 4})", "STRADDLE 4"},
        {R"({"type": "all_in", "amount": 1000000})", "ALL IN 1M"},
        {R"({"type": "all_in", "amount": 999949})", "ALL IN 999.9K"},
        {R"({"action": "post_blind", "amount": 2})", "POST BLIND 2"},
        {R"({"action": "post_blind", "amount": 0})", "POST BLIND"},
        {R"({"type": 5, "action": "fold"})", "FOLD"},
        {R"({})", ""},
        {R"(7)", ""},
    };
    for (const auto& c : cases) {
        json seat = {{"seat_id", 1}, {"last_action", json::parse(c.lastAction)}};
        auto decoded = Seat::decode(seat);
        ASSERT_TRUE(decoded.ok()) << c.lastAction;
        EXPECT_EQ(decoded->lastAction.value_or(""), c.label) << c.lastAction;
    }
}

TEST(Seat, StrictAndTolerantMembers) {
    EXPECT_TRUE(Seat::decode(json::parse(R"({"seat_id": 1, "win_percentage_boards": "x"})")).ok());
    EXPECT_FALSE(Seat::decode(json::parse(R"({"seat_id": 1, "win_percentage": "x"})")).ok());
    EXPECT_FALSE(Seat::decode(json::parse(R"({"seat_id": "1"})")).ok());
    auto noTo = Seat::decode(json::parse(R"({"seat_id": 1, "count_corrected": {"at": 1, "from": 2}})"));
    ASSERT_TRUE(noTo.ok());
    EXPECT_FALSE(noTo->countCorrected.has_value());
    auto full = Seat::decode(json::parse(R"({"seat_id": 1, "count_corrected": {"at": 1, "from": 2, "to": 3}})"));
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->countCorrected, (Seat::CountCorrection{1, 2, 3}));
}
