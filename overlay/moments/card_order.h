#pragma once
// The order in which hole cards air: readable codes by rank (ace high, "T" and
// "10" both ten), equal ranks by suit S, H, D, C, equal codes by position;
// codes that do not read come last in the order given. Codes are trimmed and
// upper-cased for reading only; the texts themselves are never rewritten.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "platform/result.h"

// The permutation of positions that puts the codes in card order.
std::vector<std::size_t> cardSortPermutation(const std::vector<std::string>& codes);
// Puts the codes themselves in card order.
void sortCardsAsAired(std::vector<std::string>& codes);

// The texts in the permutation's order, positions outside the list skipped;
// the list unchanged when the lengths differ.
std::vector<std::string> applyPermutation(const std::vector<std::string>& texts,
                                          const std::vector<std::size_t>& permutation);

// Positions into the received cards carried over to the same cards after
// sorting with `permutation`, ascending; positions that map nowhere are dropped.
std::vector<std::int64_t> remapCardIndices(const std::vector<std::int64_t>& indices,
                                           const std::vector<std::size_t>& permutation);

// A list of hole-card strings kept in the order in which they air.
struct HoleCardsAsAired {
    std::vector<std::string> cards;

    HoleCardsAsAired() = default;
    // Puts the given cards in aired order.
    explicit HoleCardsAsAired(std::vector<std::string> unordered);

    // A plain JSON array of strings; anything else fails.
    static platform::Result<HoleCardsAsAired, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;

    friend bool operator==(const HoleCardsAsAired&, const HoleCardsAsAired&) = default;
};
