#include "overlay/moments/card_order.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "overlay/animator/run_it_twice_call.h"
#include "overlay/moments/equity_podium.h"

using Cards = std::vector<std::string>;

TEST(CardOrder, AiredOrder) {
    const std::pair<Cards, Cards> cases[] = {
        {{"7H", "AS"}, {"AS", "7H"}},
        {{"KH", "KS"}, {"KS", "KH"}},
        {{"XX", "2C"}, {"2C", "XX"}},
        {{"7h", " as"}, {" as", "7h"}},
        {{"10C", "TD", "JS"}, {"JS", "TD", "10C"}},
        {{"", "1S", "AS"}, {"AS", "", "1S"}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(HoleCardsAsAired(in).cards, out);
    EXPECT_EQ(applyPermutation({"a", "b"}, {0}), (Cards{"a", "b"}));
    EXPECT_FALSE(HoleCardsAsAired::decode(nlohmann::json::parse(R"(["AS", 3])")).ok());
}

TEST(EquityPodium, GoldTiesAndClearSecond) {
    auto seatWith = [](std::int64_t id, double pct) {
        SeatInfo s;
        s.seatId = id;
        s.inHand = true;
        s.winPercentage = pct;
        return s;
    };
    auto p = EquityRanking::podium({seatWith(4, 50), seatWith(2, 49.995), seatWith(3, 30), seatWith(5, 0)});
    EXPECT_EQ(p.gold, (std::vector<std::int64_t>{2, 4}));
    EXPECT_EQ(p.second, 3);
    p = EquityRanking::podium({seatWith(1, 50), seatWith(2, 25), seatWith(3, 25.005)});
    EXPECT_EQ(p.gold, std::vector<std::int64_t>{1});
    EXPECT_FALSE(p.second.has_value());
    EXPECT_TRUE(EquityRanking::podium({}).gold.empty());
}

TEST(CountdownInstant, Parsing) {
    using nlohmann::json;
    json values[] = {json(1.7e9), json(" 1700000000 "), json(1.7e12), json("x"), json(-1), json(true)};
    EXPECT_EQ(parseCountdownInstant(&values[0]), 1.7e9);
    EXPECT_EQ(parseCountdownInstant(&values[1]), 1.7e9);
    EXPECT_EQ(parseCountdownInstant(&values[2]), 1.7e9);
    EXPECT_FALSE(parseCountdownInstant(&values[3]).has_value());
    EXPECT_FALSE(parseCountdownInstant(&values[4]).has_value());
    EXPECT_FALSE(parseCountdownInstant(&values[5]).has_value());
    EXPECT_FALSE(parseCountdownInstant(nullptr).has_value());
}
