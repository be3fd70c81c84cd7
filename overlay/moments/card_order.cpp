#include "overlay/moments/card_order.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <optional>
#include <string_view>

#include "core/game/json_fields.h"

namespace {

struct CardKey {
    int rank;
    int suit;
};

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::optional<CardKey> readCard(std::string_view code) {
    std::size_t begin = 0;
    std::size_t end = code.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(code[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(code[end - 1]))) --end;
    if (end - begin < 2) return std::nullopt;
    int suit;
    switch (upperAscii(code[end - 1])) {
        case 'S': suit = 0; break;
        case 'H': suit = 1; break;
        case 'D': suit = 2; break;
        case 'C': suit = 3; break;
        default: return std::nullopt;
    }
    const std::string_view rank = code.substr(begin, end - 1 - begin);
    if (rank == "10") return CardKey{10, suit};
    if (rank.size() != 1) return std::nullopt;
    int value;
    switch (upperAscii(rank[0])) {
        case 'A': value = 14; break;
        case 'K': value = 13; break;
        case 'Q': value = 12; break;
        case 'J': value = 11; break;
        case 'T': value = 10; break;
        default:
            if (rank[0] < '2' || rank[0] > '9') return std::nullopt;
            value = rank[0] - '0';
    }
    return CardKey{value, suit};
}

// Readable codes first, by rank descending then suit; unreadable ones keep
// their relative order at the end.
bool airsBefore(const std::optional<CardKey>& a, const std::optional<CardKey>& b) {
    if (!a || !b) return a.has_value() && !b.has_value();
    if (a->rank != b->rank) return a->rank > b->rank;
    return a->suit < b->suit;
}

}  // namespace

std::vector<std::size_t> cardSortPermutation(const std::vector<std::string>& codes) {
    std::vector<std::optional<CardKey>> keys;
    keys.reserve(codes.size());
    for (const auto& c : codes) keys.push_back(readCard(c));
    // A stable insertion sort: hands hold a few cards, and this runs for every
    // seat on every frame, where stable_sort's scratch buffer would cost more.
    std::vector<std::size_t> order(codes.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::size_t j = i;
        for (; j > 0 && airsBefore(keys[i], keys[order[j - 1]]); --j) order[j] = order[j - 1];
        order[j] = i;
    }
    return order;
}

void sortCardsAsAired(std::vector<std::string>& codes) {
    std::vector<std::optional<CardKey>> keys;
    keys.reserve(codes.size());
    for (const auto& c : codes) keys.push_back(readCard(c));
    for (std::size_t i = 1; i < codes.size(); ++i) {
        auto key = keys[i];
        auto code = std::move(codes[i]);
        std::size_t j = i;
        for (; j > 0 && airsBefore(key, keys[j - 1]); --j) {
            keys[j] = keys[j - 1];
            codes[j] = std::move(codes[j - 1]);
        }
        keys[j] = key;
        codes[j] = std::move(code);
    }
}

std::vector<std::string> applyPermutation(const std::vector<std::string>& texts,
                                          const std::vector<std::size_t>& permutation) {
    if (permutation.size() != texts.size()) return texts;
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (std::size_t i : permutation)
        if (i < texts.size()) out.push_back(texts[i]);
    return out;
}

std::vector<std::int64_t> remapCardIndices(const std::vector<std::int64_t>& indices,
                                           const std::vector<std::size_t>& permutation) {
    const auto n = std::int64_t(permutation.size());
    std::vector<std::int64_t> sortedAt(permutation.size(), -1);
    for (std::int64_t i = 0; i < n; ++i)
        if (permutation[i] < permutation.size()) sortedAt[permutation[i]] = i;
    std::vector<std::int64_t> out;
    for (std::int64_t x : indices)
        if (x >= 0 && x < n && sortedAt[x] >= 0) out.push_back(sortedAt[x]);
    std::sort(out.begin(), out.end());
    return out;
}

HoleCardsAsAired::HoleCardsAsAired(std::vector<std::string> unordered) : cards(std::move(unordered)) {
    sortCardsAsAired(cards);
}

platform::Result<HoleCardsAsAired, DecodeError> HoleCardsAsAired::decode(const nlohmann::json& value) {
    auto list = jsonfields::asStringArray(value);
    if (!list) return platform::Err(DecodeError{"hole cards: expected array of strings"});
    return HoleCardsAsAired(std::move(*list));
}

nlohmann::json HoleCardsAsAired::encode() const { return nlohmann::json(cards); }
