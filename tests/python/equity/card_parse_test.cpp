#include <gtest/gtest.h>

#include "python/equity/engine/card.h"

namespace equity {
namespace {

struct GoodCard {
    const char* text;
    int value;
    int suit;
};

TEST(EquityCards, ParsesEveryRankSuitAndSpelling) {
    const GoodCard cases[] = {
        {"Ah", 12, 2},        {"ah", 12, 2},   {"AH", 12, 2},          {" aH ", 12, 2},
        {"Td", 8, 3},         {"td", 8, 3},    {"10d", 8, 3},          {"10S", 8, 0},
        {"2c", 0, 1},         {"9s", 7, 0},    {"jh", 9, 2},           {"qC", 10, 1},
        {"Kd", 11, 3},        {"\tAs\n", 12, 0}, {"\u00a0Ac\u3000", 12, 1}, {"\u2028 10h \u205f", 8, 2},
    };
    for (const auto& c : cases) {
        auto card = parse_card(c.text);
        ASSERT_TRUE(card.ok()) << c.text << ": " << card.error();
        EXPECT_EQ(card->value, c.value) << c.text;
        EXPECT_EQ(card->suit, c.suit) << c.text;
    }
}

TEST(EquityCards, ReportsTheFirstProblemWithTheTrimmedText) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "empty card: "},
        {" \t\u00a0 ", "empty card: "},
        {"A", "short card: A"},
        {" A ", "short card: A"},
        {"Ahh", "long card: Ahh"},
        {"A h", "long card: A h"},
        {"\u00a0A h\t", "long card: A h"},
        {"10", "bad card: 10"},
        {"10hh", "bad card: 10hh"},
        {"10\u2660", "bad card: 10\u2660"},
        {"1h", "bad rank 1 in 1h"},
        {"ax", "bad suit X in ax"},
        {"xz", "bad rank X in xz"},
        {"\u2660A", "bad rank \u2660 in \u2660A"},
        {"A\u2660", "bad suit \u2660 in A\u2660"},
        {"10x", "bad suit X in 10x"},
        {"0s", "bad rank 0 in 0s"},
    };
    for (const auto& [text, message] : cases) {
        auto card = parse_card(text);
        ASSERT_FALSE(card.ok()) << text;
        EXPECT_EQ(card.error(), message) << text;
    }
}

TEST(EquityCards, MalformedUtf8NeverReadsPastTheText) {
    auto card = parse_card(std::string("\xE2\x99", 2));  // truncated sequence
    ASSERT_FALSE(card.ok());
    EXPECT_EQ(card.error().rfind("bad rank", 0), 0u);
}

TEST(EquityCards, HandsReportTheFirstProblemInHandOrder) {
    using Hands = std::vector<std::vector<std::string>>;
    const std::vector<std::string> good{"Ah", "Kh", "Qh", "Jh"};
    auto ok = parse_hands(Hands{good, {"2c", "3c", "4c", "5c", "6c", "7c"}, {"2s", "3s", "4s", "5s", "6s"}});
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->size(), 3u);
    EXPECT_EQ((*ok)[1].size(), 6u);

    const std::pair<Hands, const char*> cases[] = {
        {{good, {"Ah", "Kh", "Qh"}}, "hand 1 has 3 cards, expected 4..=6"},
        {{good, {"2c", "3c", "4c", "5c", "6c", "7c", "8c"}}, "hand 1 has 7 cards, expected 4..=6"},
        {{{"Ah", "Kh", "Qh", ""}}, "empty card: "},
        {{{"Ah", "Kh", "xx", "Jh"}, {"Ah"}}, "bad rank X in xx"},
        {{{"Ah"}, {"Ah", "Kh", "xx", "Jh"}}, "hand 0 has 1 cards, expected 4..=6"},
        {{{"Ah", "Kh", "Qh", "yy", "zz", "ww", "vv"}}, "hand 0 has 7 cards, expected 4..=6"},
        {{{}}, "hand 0 has 0 cards, expected 4..=6"},
    };
    for (const auto& [hands, message] : cases) {
        auto parsed = parse_hands(hands);
        ASSERT_FALSE(parsed.ok()) << message;
        EXPECT_EQ(parsed.error(), message);
    }
}

TEST(EquityCards, CardListsStopAtTheFirstBadText) {
    auto cards = parse_cards({"Ah", "bad", "zz"});
    ASSERT_FALSE(cards.ok());
    EXPECT_EQ(cards.error(), "long card: bad");
    auto none = parse_cards({});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace equity
