#include "overlay/moments/card_order.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <optional>

#include "core/game/json_fields.h"

namespace {

struct CardKey {
    int rank;
    int suit;
};

std::optional<CardKey> readCard(const std::string& code) {
    std::size_t begin = 0;
    std::size_t end = code.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(code[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(code[end - 1]))) --end;
    if (end - begin < 2) return std::nullopt;
    int suit;
    switch (std::toupper(static_cast<unsigned char>(code[end - 1]))) {
        case 'S': suit = 0; break;
        case 'H': suit = 1; break;
        case 'D': suit = 2; break;
        case 'C': suit = 3; break;
        default: return std::nullopt;
    }
    std::string rank;
    for (std::size_t i = begin; i + 1 < end; ++i) rank += static_cast<char>(std::toupper(static_cast<unsigned char>(code[i])));
    int value;
    if (rank == "A") value = 14;
    else if (rank == "K") value = 13;
    else if (rank == "Q") value = 12;
    else if (rank == "J") value = 11;
    else if (rank == "T" || rank == "10") value = 10;
    else if (rank.size() == 1 && rank[0] >= '2' && rank[0] <= '9') value = rank[0] - '0';
    else return std::nullopt;
    return CardKey{value, suit};
}

}  // namespace

std::vector<std::size_t> cardSortPermutation(const std::vector<std::string>& codes) {
    std::vector<std::optional<CardKey>> keys;
    keys.reserve(codes.size());
    for (const auto& c : codes) keys.push_back(readCard(c));
    std::vector<std::size_t> order(codes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& ka = keys[a];
        const auto& kb = keys[b];
        if (!ka || !kb) return ka.has_value() && !kb.has_value();
        if (ka->rank != kb->rank) return ka->rank > kb->rank;
        return ka->suit < kb->suit;
    });
    return order;
}

std::vector<std::string> applyPermutation(const std::vector<std::string>& texts,
                                          const std::vector<std::size_t>& permutation) {
    if (permutation.size() != texts.size()) return texts;
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (std::size_t i : permutation) {
        if (i >= texts.size()) return texts;
        out.push_back(texts[i]);
    }
    return out;
}

HoleCardsAsAired::HoleCardsAsAired(std::vector<std::string> unordered)
    : cards(applyPermutation(unordered, cardSortPermutation(unordered))) {}

platform::Result<HoleCardsAsAired, DecodeError> HoleCardsAsAired::decode(const nlohmann::json& value) {
    auto list = jsonfields::asStringArray(value);
    if (!list) return platform::Err(DecodeError{"hole cards: expected array of strings"});
    return HoleCardsAsAired(std::move(*list));
}

nlohmann::json HoleCardsAsAired::encode() const { return nlohmann::json(cards); }
