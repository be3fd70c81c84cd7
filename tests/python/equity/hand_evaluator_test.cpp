#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "python/equity/engine/hand_evaluator.h"
#include "python/equity/engine/reference_evaluator.h"

namespace equity {
namespace {

Card card(const char* text) {
    auto parsed = parse_card(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : Card{};
}

Hand cards(std::initializer_list<const char*> texts) {
    Hand out;
    for (const char* t : texts) out.push_back(card(t));
    return out;
}

std::array<Card, 5> five(std::initializer_list<const char*> texts) {
    const Hand h = cards(texts);
    return {h[0], h[1], h[2], h[3], h[4]};
}

Card fromIndex(int i) { return Card{static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>(i % 4)}; }

// Every five-card hand of the deck, valued by the tables and by the reference
// evaluator: the tables must give exactly the reference's order. The
// category counts and the 7462 distinct values are the well-known figures,
// an outside check on the reference itself.
TEST(EquityEvaluator, TablesMatchReferenceOnAllFiveCardHands) {
    const HandValueTable& table = HandValueTable::instance();
    std::map<HandCategory, int> categories;
    std::vector<bool> seen(65536, false);
    std::size_t hands = 0;
    std::size_t mismatches = 0;
    std::array<Card, 5> h{};
    for (int a = 0; a < 52; ++a) {
        h[0] = fromIndex(a);
        for (int b = a + 1; b < 52; ++b) {
            h[1] = fromIndex(b);
            for (int c = b + 1; c < 52; ++c) {
                h[2] = fromIndex(c);
                for (int d = c + 1; d < 52; ++d) {
                    h[3] = fromIndex(d);
                    for (int e = d + 1; e < 52; ++e) {
                        h[4] = fromIndex(e);
                        const ReferenceValue reference = reference_five_card_value(h);
                        const HandValue fast = five_card_value(h);
                        if (fast == 0 || fast != table.denseOf(reference)) ++mismatches;
                        ++categories[category_of(reference)];
                        seen[fast] = true;
                        ++hands;
                    }
                }
            }
        }
    }
    EXPECT_EQ(hands, 2598960u);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 7462);
    const std::map<HandCategory, int> expected{
        {HandCategory::HighCard, 1302540}, {HandCategory::OnePair, 1098240}, {HandCategory::TwoPair, 123552},
        {HandCategory::ThreeOfAKind, 54912}, {HandCategory::Straight, 10200}, {HandCategory::Flush, 5108},
        {HandCategory::FullHouse, 3744},     {HandCategory::FourOfAKind, 624}, {HandCategory::StraightFlush, 40},
    };
    EXPECT_EQ(categories, expected);
}

TEST(EquityEvaluator, OrdersHandsByTheRankingRules) {
    // Each row: a hand that must beat the next one.
    const std::vector<std::array<Card, 5>> descending{
        five({"As", "Ks", "Qs", "Js", "Ts"}),  // ace-high straight flush
        five({"9h", "8h", "7h", "6h", "5h"}),
        five({"Ac", "2c", "3c", "4c", "5c"}),  // the lowest straight flush
        five({"Kd", "Kh", "Ks", "Kc", "2d"}),
        five({"Qd", "Qh", "Qs", "Qc", "Ad"}),
        five({"3d", "3h", "3s", "2c", "2d"}),  // full house
        five({"2d", "2h", "2s", "Ac", "Ad"}),
        five({"Ah", "Jh", "9h", "5h", "3h"}),  // flush
        five({"Ad", "Kc", "Qh", "Jh", "Th"}),  // broadway
        five({"6d", "5c", "4h", "3h", "2h"}),
        five({"Ad", "2c", "3h", "4h", "5h"}),  // wheel: the lowest straight
        five({"7d", "7c", "7h", "Ah", "2h"}),
        five({"Ad", "Ac", "2h", "2s", "3h"}),  // aces and deuces beat kings and queens
        five({"Kd", "Kc", "Qh", "Qs", "Ah"}),
        five({"Kd", "Kc", "Ah", "7s", "3h"}),  // kings with A, 7, 3 beat kings with A, 7, 2
        five({"Kd", "Kc", "Ah", "7s", "2h"}),
        five({"Ad", "Kc", "Qh", "Js", "9h"}),
        five({"7d", "5c", "4h", "3s", "2h"}),  // the lowest high card
    };
    for (std::size_t i = 0; i + 1 < descending.size(); ++i) {
        EXPECT_GT(five_card_value(descending[i]), five_card_value(descending[i + 1])) << "row " << i;
    }
    // Q-K-A-2-3 wraps around: no straight, only ace high.
    const auto wrap = reference_five_card_value(five({"Qd", "Kc", "Ah", "2s", "3h"}));
    EXPECT_EQ(category_of(wrap), HandCategory::HighCard);
    // Suits never break a tie.
    EXPECT_EQ(five_card_value(five({"9h", "8c", "7d", "6s", "5h"})),
              five_card_value(five({"9d", "8s", "7c", "6h", "5c"})));
}

TEST(EquityEvaluator, RepeatedCardsGetADefinedValue) {
    // Five aces (a card given twice): four aces with an ace beside them, above
    // four aces with a king.
    const auto fiveAces = five({"Ah", "Ah", "As", "Ad", "Ac"});
    EXPECT_EQ(category_of(reference_five_card_value(fiveAces)), HandCategory::FourOfAKind);
    EXPECT_GT(five_card_value(fiveAces), five_card_value(five({"Ah", "Kh", "As", "Ad", "Ac"})));
    // A suited hand with a repeated card is worth its best category.
    const auto pairedFlush = five({"Ah", "Ah", "Kh", "Qh", "9h"});
    EXPECT_EQ(category_of(reference_five_card_value(pairedFlush)), HandCategory::Flush);
    EXPECT_GT(five_card_value(pairedFlush), five_card_value(five({"Kh", "Qh", "Jh", "9h", "7h"})));
    EXPECT_EQ(category_of(reference_five_card_value(five({"Ah", "Ah", "Ah", "Kh", "Kh"}))), HandCategory::FullHouse);
}

// The best of two hand cards with three board cards, by the reference.
ReferenceValue referenceOmaha(const Hand& hand, const std::array<Card, 5>& board) {
    ReferenceValue best = 0;
    for (std::size_t a = 0; a < hand.size(); ++a) {
        for (std::size_t b = a + 1; b < hand.size(); ++b) {
            for (int x = 0; x < 5; ++x) {
                for (int y = x + 1; y < 5; ++y) {
                    for (int z = y + 1; z < 5; ++z) {
                        best = std::max(best, reference_five_card_value({hand[a], hand[b], board[x], board[y], board[z]}));
                    }
                }
            }
        }
    }
    return best;
}

TEST(EquityEvaluator, OmahaValueMatchesBruteForceOnRandomDeals) {
    const HandValueTable& table = HandValueTable::instance();
    std::mt19937 rng(12345);
    std::vector<int> deck(52);
    for (int i = 0; i < 52; ++i) deck[i] = i;
    for (int round = 0; round < 20000; ++round) {
        std::shuffle(deck.begin(), deck.end(), rng);
        const std::size_t handSize = 4 + round % 3;
        Hand hand;
        for (std::size_t i = 0; i < handSize; ++i) hand.push_back(fromIndex(deck[i]));
        const std::array<Card, 5> board{fromIndex(deck[10]), fromIndex(deck[11]), fromIndex(deck[12]),
                                        fromIndex(deck[13]), fromIndex(deck[14])};
        ASSERT_EQ(omaha_value(hand, board), table.denseOf(referenceOmaha(hand, board))) << "round " << round;
    }
}

TEST(EquityEvaluator, OmahaPlaysExactlyTwoHandCards) {
    const HandValueTable& table = HandValueTable::instance();
    auto categoryOf = [&](const Hand& hand, const std::array<Card, 5>& board) {
        return category_of(referenceOmaha(hand, board));
    };
    // One spade in hand and four on board: no flush.
    const auto spades = five({"2s", "7s", "9s", "Js", "3d"});
    EXPECT_NE(categoryOf(cards({"As", "Kd", "Qc", "4h"}), spades), HandCategory::Flush);
    EXPECT_NE(table.denseOf(referenceOmaha(cards({"As", "Kd", "Qc", "4h"}), spades)), 0);
    // Two aces in hand with the other two on board: four aces.
    EXPECT_EQ(categoryOf(cards({"Ah", "Ad", "7c", "8c"}), five({"As", "Ac", "2d", "5h", "9s"})),
              HandCategory::FourOfAKind);
    // Broadway on board with 2-2-3-3: only a pair of threes with A, K, Q.
    const Hand smallPairs = cards({"2c", "2d", "3c", "3d"});
    const auto broadway = five({"As", "Kh", "Qd", "Jc", "Ts"});
    EXPECT_EQ(omaha_value(smallPairs, broadway), five_card_value(five({"3c", "3d", "As", "Kh", "Qd"})));
    // A 4-card hand never looks at positions 4 and 5: the same four cards with
    // two more that make a flush score higher only as a 6-card hand.
    const Hand four = cards({"2c", "7d", "9h", "Jc"});
    const Hand six = cards({"2c", "7d", "9h", "Jc", "Ks", "Qs"});
    const auto board = five({"As", "8s", "4s", "3d", "Kd"});
    EXPECT_EQ(omaha_value(Hand(six.begin(), six.begin() + 4), board), omaha_value(four, board));
    EXPECT_EQ(category_of(referenceOmaha(six, board)), HandCategory::Flush);
    EXPECT_GT(omaha_value(six, board), omaha_value(four, board));
}

}  // namespace
}  // namespace equity
