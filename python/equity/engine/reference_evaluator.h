#pragma once
// The slow, plainly written five-card evaluator. It states the ranking rules
// directly; the fast tables are generated from it and checked against it.
#include <array>
#include <cstdint>

#include "python/equity/engine/card.h"

namespace equity {

enum class HandCategory : std::uint8_t {
    HighCard,
    OnePair,
    TwoPair,
    ThreeOfAKind,
    Straight,
    Flush,
    FullHouse,
    FourOfAKind,
    StraightFlush,
};

// A totally ordered value: the category in the top bits, then up to five card
// values (4 bits each) in the order the category compares them.
using ReferenceValue = std::uint32_t;

ReferenceValue reference_five_card_value(const std::array<Card, 5>& cards);
HandCategory category_of(ReferenceValue value);

}  // namespace equity
