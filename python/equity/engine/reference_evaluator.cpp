#include "python/equity/engine/reference_evaluator.h"

#include <algorithm>

namespace equity {
namespace {

template <std::size_t N>
ReferenceValue pack(HandCategory category, const std::array<int, N>& values, std::size_t count = N) {
    ReferenceValue v = static_cast<ReferenceValue>(category);
    for (std::size_t i = 0; i < 5; ++i) v = (v << 4) | static_cast<ReferenceValue>(i < count ? values[i] : 0);
    return v;
}

// Top value of a straight made by five distinct values, or -1.
int straightTop(const std::array<int, 5>& descending) {
    for (int i = 1; i < 5; ++i) {
        if (descending[i] == descending[i - 1]) return -1;
    }
    if (descending[0] - descending[4] == 4) return descending[0];
    // A-2-3-4-5: the ace plays low and the five is the top.
    if (descending[0] == 12 && descending[1] == 3 && descending[4] == 0) return 3;
    return -1;
}

// The value of the five cards' values alone (no flush).
ReferenceValue valueOfRanks(const std::array<int, 5>& descending) {
    const int top = straightTop(descending);
    if (top >= 0) return pack(HandCategory::Straight, std::array<int, 1>{top});

    // Groups of equal values, largest group first, then higher value first.
    std::array<int, 13> counts{};
    for (int v : descending) ++counts[v];
    std::array<int, 5> order{};      // values in comparing order
    std::array<int, 5> groupSize{};  // the size of each group, same order
    std::size_t groups = 0;
    for (int size = 5; size >= 1; --size) {
        for (int v = 12; v >= 0; --v) {
            if (counts[v] == size) {
                order[groups] = v;
                groupSize[groups] = size;
                ++groups;
            }
        }
    }

    switch (groupSize[0]) {
        case 5:
            // Only possible with a repeated card: valued as four of a kind
            // whose fifth card has the same value.
            return pack(HandCategory::FourOfAKind, std::array<int, 2>{order[0], order[0]});
        case 4:
            return pack(HandCategory::FourOfAKind, order, groups);
        case 3:
            return pack(groupSize[1] == 2 ? HandCategory::FullHouse : HandCategory::ThreeOfAKind, order, groups);
        case 2:
            return pack(groupSize[1] == 2 ? HandCategory::TwoPair : HandCategory::OnePair, order, groups);
        default:
            return pack(HandCategory::HighCard, order, groups);
    }
}

}  // namespace

ReferenceValue reference_five_card_value(const std::array<Card, 5>& cards) {
    std::array<int, 5> descending{};
    for (int i = 0; i < 5; ++i) descending[i] = cards[i].value;
    std::sort(descending.begin(), descending.end(), std::greater<>());

    const ReferenceValue byRanks = valueOfRanks(descending);
    const bool flush = std::all_of(cards.begin(), cards.end(),
                                   [&](const Card& c) { return c.suit == cards[0].suit; });
    if (!flush) return byRanks;

    const int top = straightTop(descending);
    const ReferenceValue bySuit =
        top >= 0 ? pack(HandCategory::StraightFlush, std::array<int, 1>{top}) : pack(HandCategory::Flush, descending);
    // With a repeated card a flush may also hold a pair or more: the hand is
    // worth the best category it qualifies for.
    return std::max(bySuit, byRanks);
}

HandCategory category_of(ReferenceValue value) { return static_cast<HandCategory>(value >> 20); }

}  // namespace equity
