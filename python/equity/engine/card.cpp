#include "python/equity/engine/card.h"

#include <cstddef>

namespace equity {
namespace {

// One decoded character and where its bytes lie in the text.
struct Char {
    char32_t code;
    std::size_t offset;
    std::size_t length;
};

// Decodes UTF-8; a malformed byte becomes one U+FFFD character of one byte so
// that messages still quote the text as received.
std::vector<Char> decode(std::string_view s) {
    std::vector<Char> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
        char32_t code = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        bool valid = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            valid = (b & 0xC0) == 0x80;
            code = (code << 6) | (b & 0x3F);
        }
        if (!valid) {
            out.push_back({U'\uFFFD', i, 1});
            ++i;
            continue;
        }
        out.push_back({code, i, len});
        i += len;
    }
    return out;
}

// Characters with the Unicode White_Space property.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

char32_t asciiUpper(char32_t c) { return (c >= U'a' && c <= U'z') ? c - (U'a' - U'A') : c; }

std::string encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

int rankOf(char32_t c) {
    if (c >= U'2' && c <= U'9') return static_cast<int>(c - U'2');
    switch (c) {
        case U'T': return 8;
        case U'J': return 9;
        case U'Q': return 10;
        case U'K': return 11;
        case U'A': return 12;
        default: return -1;
    }
}

int suitOf(char32_t c) {
    switch (c) {
        case U'S': return 0;
        case U'C': return 1;
        case U'H': return 2;
        case U'D': return 3;
        default: return -1;
    }
}

platform::Result<Card, std::string> parseSuit(char32_t suitChar, int value, std::string_view trimmed) {
    const char32_t raised = asciiUpper(suitChar);
    const int suit = suitOf(raised);
    if (suit < 0) {
        return platform::Err{"bad suit " + encode(raised) + " in " + std::string(trimmed)};
    }
    return Card{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(suit)};
}

}  // namespace

platform::Result<Card, std::string> parse_card(std::string_view utf8Text) {
    const std::vector<Char> chars = decode(utf8Text);
    std::size_t first = 0;
    std::size_t last = chars.size();
    while (first < last && isWhiteSpace(chars[first].code)) ++first;
    while (last > first && isWhiteSpace(chars[last - 1].code)) --last;

    std::string_view trimmed;
    if (first < last) {
        const std::size_t begin = chars[first].offset;
        trimmed = utf8Text.substr(begin, chars[last - 1].offset + chars[last - 1].length - begin);
    }
    const std::size_t count = last - first;

    if (trimmed.starts_with("10")) {
        if (trimmed.size() != 3) return platform::Err{"bad card: " + std::string(trimmed)};
        return parseSuit(static_cast<unsigned char>(trimmed[2]), 8, trimmed);
    }
    if (count == 0) return platform::Err{std::string("empty card: ")};
    if (count == 1) return platform::Err{"short card: " + std::string(trimmed)};
    if (count > 2) return platform::Err{"long card: " + std::string(trimmed)};

    const char32_t rankChar = asciiUpper(chars[first].code);
    const int value = rankOf(rankChar);
    if (value < 0) {
        return platform::Err{"bad rank " + encode(rankChar) + " in " + std::string(trimmed)};
    }
    return parseSuit(chars[first + 1].code, value, trimmed);
}

platform::Result<std::vector<Card>, std::string> parse_cards(const std::vector<std::string>& texts) {
    std::vector<Card> cards;
    cards.reserve(texts.size());
    for (const std::string& text : texts) {
        auto card = parse_card(text);
        if (!card) return platform::Err{card.error()};
        cards.push_back(*card);
    }
    return cards;
}

platform::Result<std::vector<Hand>, std::string> parse_hands(
    const std::vector<std::vector<std::string>>& hands) {
    std::vector<Hand> parsed;
    parsed.reserve(hands.size());
    for (std::size_t i = 0; i < hands.size(); ++i) {
        const std::size_t size = hands[i].size();
        if (size < static_cast<std::size_t>(kMinHandCards) || size > static_cast<std::size_t>(kMaxHandCards)) {
            return platform::Err{"hand " + std::to_string(i) + " has " + std::to_string(size) +
                                 " cards, expected " + std::to_string(kMinHandCards) + "..=" +
                                 std::to_string(kMaxHandCards)};
        }
        auto cards = parse_cards(hands[i]);
        if (!cards) return platform::Err{cards.error()};
        parsed.push_back(std::move(cards).value());
    }
    return parsed;
}

}  // namespace equity
