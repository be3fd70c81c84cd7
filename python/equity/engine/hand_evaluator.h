#pragma once
// Fast Omaha hand values. Five cards split into the two cards a hand plays and
// the three the board gives; each part has a precomputed key, and the table
// at (pair key + triple key) holds the five cards' value. A hand's pair keys
// are made once per call and a board's triple keys once per runout, so one
// valuation in the inner loop is an add, a load and a max.
#include <array>
#include <cstdint>
#include <vector>

#include "python/equity/engine/card.h"
#include "python/equity/engine/reference_evaluator.h"

namespace equity {

// Dense rank of a five-card value: greater is better, equal is a tie.
using HandValue = std::uint16_t;

// Pair keys of every choice of two hand cards, in the fixed Omaha order.
struct HandKeys {
    int pairCount = 0;
    std::array<std::uint32_t, 15> key{};
    // The pair's suit when both cards share it, else kOffsuit: picks the row
    // of board keys that adds the flush offset only for that suit.
    std::array<std::uint8_t, 15> suitClass{};
};

// Triple keys of the ten choices of three board cards, one row per pair
// suit class.
struct BoardKeys {
    std::array<std::array<std::uint32_t, 10>, 5> key{};
};

class HandValueTable {
public:
    static constexpr std::uint8_t kOffsuit = 4;
    static constexpr std::uint32_t kTripleClasses = 455;  // multisets of 3 of 13 values
    static constexpr std::uint32_t kPairClasses = 91;     // multisets of 2 of 13 values
    static constexpr std::uint32_t kFlushOffset = kPairClasses * kTripleClasses;

    // Built once from the reference evaluator, on first use.
    static const HandValueTable& instance();

    std::uint32_t pairKey(Card a, Card b) const {
        return pairIndex_[a.value * 13 + b.value] * kTripleClasses;
    }
    std::uint32_t tripleKey(Card a, Card b, Card c) const {
        return tripleIndex_[(a.value * 13 + b.value) * 13 + c.value];
    }
    const HandValue* values() const { return values_.data(); }
    // The dense rank the table gives a reference value; 0 if it never occurs.
    HandValue denseOf(ReferenceValue value) const;

private:
    HandValueTable();

    std::array<std::uint16_t, 13 * 13> pairIndex_{};
    std::array<std::uint16_t, 13 * 13 * 13> tripleIndex_{};
    std::vector<HandValue> values_;
    std::vector<ReferenceValue> distinct_;  // sorted; dense rank = position + 1
};

HandValue five_card_value(const std::array<Card, 5>& cards);

HandKeys hand_keys(const Hand& hand);  // 4 to 6 cards
BoardKeys board_keys(const std::array<Card, 5>& board);

// The best value over every two hand cards with three board cards.
inline HandValue omaha_value(const HandKeys& hand, const BoardKeys& board) {
    const HandValue* values = HandValueTable::instance().values();
    HandValue best = 0;
    for (int p = 0; p < hand.pairCount; ++p) {
        const HandValue* base = values + hand.key[p];
        const std::uint32_t* row = board.key[hand.suitClass[p]].data();
        for (int t = 0; t < 10; ++t) {
            const HandValue v = base[row[t]];
            best = v > best ? v : best;
        }
    }
    return best;
}

HandValue omaha_value(const Hand& hand, const std::array<Card, 5>& board);

}  // namespace equity
