#include "python/equity/engine/hand_evaluator.h"

#include <algorithm>

namespace equity {
namespace {

// Hand positions in the order Omaha visits them: 4 cards use the first 6
// pairs, 5 cards the first 10, 6 cards all 15.
constexpr std::array<std::array<int, 2>, 15> kPairs{{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3},
                                                      {0, 4}, {1, 4}, {2, 4}, {3, 4},
                                                      {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}};
constexpr std::array<std::array<int, 3>, 10> kTriples{{{0, 1, 2}, {0, 1, 3}, {0, 1, 4}, {0, 2, 3}, {0, 2, 4},
                                                        {0, 3, 4}, {1, 2, 3}, {1, 2, 4}, {1, 3, 4}, {2, 3, 4}}};

int pairsForHandSize(std::size_t cards) { return cards >= 6 ? 15 : cards == 5 ? 10 : 6; }

}  // namespace

const HandValueTable& HandValueTable::instance() {
    static const HandValueTable table;
    return table;
}

HandValueTable::HandValueTable() {
    // Canonical multisets of values, indexed whatever the order of the cards.
    std::vector<std::array<int, 2>> pairValues;
    for (int a = 0; a < 13; ++a) {
        for (int b = a; b < 13; ++b) {
            pairIndex_[a * 13 + b] = pairIndex_[b * 13 + a] = static_cast<std::uint16_t>(pairValues.size());
            pairValues.push_back({a, b});
        }
    }
    std::vector<std::array<int, 3>> tripleValues;
    for (int a = 0; a < 13; ++a) {
        for (int b = a; b < 13; ++b) {
            for (int c = b; c < 13; ++c) {
                std::array<int, 3> v{a, b, c};
                const auto index = static_cast<std::uint16_t>(tripleValues.size());
                do {
                    tripleIndex_[(v[0] * 13 + v[1]) * 13 + v[2]] = index;
                } while (std::next_permutation(v.begin(), v.end()));
                tripleValues.push_back({a, b, c});
            }
        }
    }

    // Reference values: the first half without a flush (suits mixed), the
    // second with all five cards of one suit.
    std::vector<ReferenceValue> reference(2 * kFlushOffset);
    for (std::uint32_t flush = 0; flush < 2; ++flush) {
        for (std::uint32_t p = 0; p < kPairClasses; ++p) {
            for (std::uint32_t t = 0; t < kTripleClasses; ++t) {
                auto card = [&](int value, int suit) {
                    return Card{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(flush ? 0 : suit)};
                };
                const std::array<Card, 5> cards{card(pairValues[p][0], 0), card(pairValues[p][1], 1),
                                                card(tripleValues[t][0], 2), card(tripleValues[t][1], 3),
                                                card(tripleValues[t][2], 0)};
                reference[flush * kFlushOffset + p * kTripleClasses + t] = reference_five_card_value(cards);
            }
        }
    }
    distinct_ = reference;
    std::sort(distinct_.begin(), distinct_.end());
    distinct_.erase(std::unique(distinct_.begin(), distinct_.end()), distinct_.end());
    values_.resize(reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) values_[i] = denseOf(reference[i]);
}

HandValue HandValueTable::denseOf(ReferenceValue value) const {
    const auto it = std::lower_bound(distinct_.begin(), distinct_.end(), value);
    if (it == distinct_.end() || *it != value) return 0;
    return static_cast<HandValue>(it - distinct_.begin() + 1);
}

HandValue five_card_value(const std::array<Card, 5>& cards) {
    const HandValueTable& table = HandValueTable::instance();
    const bool flush = cards[0].suit == cards[1].suit && cards[1].suit == cards[2].suit &&
                       cards[2].suit == cards[3].suit && cards[3].suit == cards[4].suit;
    return table.values()[table.pairKey(cards[0], cards[1]) + table.tripleKey(cards[2], cards[3], cards[4]) +
                          (flush ? HandValueTable::kFlushOffset : 0)];
}

HandKeys hand_keys(const Hand& hand) {
    const HandValueTable& table = HandValueTable::instance();
    HandKeys keys;
    keys.pairCount = pairsForHandSize(hand.size());
    for (int p = 0; p < keys.pairCount; ++p) {
        const Card a = hand[kPairs[p][0]];
        const Card b = hand[kPairs[p][1]];
        keys.key[p] = table.pairKey(a, b);
        keys.suitClass[p] = a.suit == b.suit ? a.suit : HandValueTable::kOffsuit;
    }
    return keys;
}

BoardKeys board_keys(const std::array<Card, 5>& board) {
    const HandValueTable& table = HandValueTable::instance();
    BoardKeys keys;
    for (int t = 0; t < 10; ++t) {
        const Card a = board[kTriples[t][0]];
        const Card b = board[kTriples[t][1]];
        const Card c = board[kTriples[t][2]];
        const std::uint32_t key = table.tripleKey(a, b, c);
        for (auto& row : keys.key) row[t] = key;
        if (a.suit == b.suit && b.suit == c.suit) keys.key[a.suit][t] = key + HandValueTable::kFlushOffset;
    }
    return keys;
}

HandValue omaha_value(const Hand& hand, const std::array<Card, 5>& board) {
    return omaha_value(hand_keys(hand), board_keys(board));
}

}  // namespace equity
