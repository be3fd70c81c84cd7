#pragma once
// Cards as the equity module reads them: parsed from short texts such as
// "Ah", "td" or "10s", with the exact messages the module raises.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace equity {

// Suit numbers: s 0, c 1, h 2, d 3. Values: deuce 0 up to ace 12.
struct Card {
    std::uint8_t value = 0;
    std::uint8_t suit = 0;

    friend bool operator==(const Card&, const Card&) = default;
    // 0..51, unique per card.
    int index() const { return value * 4 + suit; }
};

inline constexpr int kMinHandCards = 4;
inline constexpr int kMaxHandCards = 6;
inline constexpr int kBoardCards = 5;

using Hand = std::vector<Card>;

// Each returns the parsed cards or the message of the first failure.
platform::Result<Card, std::string> parse_card(std::string_view utf8Text);
platform::Result<std::vector<Card>, std::string> parse_cards(const std::vector<std::string>& texts);
platform::Result<std::vector<Hand>, std::string> parse_hands(
    const std::vector<std::vector<std::string>>& hands);

}  // namespace equity
