#pragma once
// Small UTF-8 text operations the stats cards apply to player names.
#include <cstddef>
#include <string>
#include <string_view>

namespace StatsText {
// Without leading and trailing white space (spaces, tabs and the Unicode
// space separators); line breaks stay unless `andNewlines` is set.
std::string_view trimmed(std::string_view text, bool andNewlines = false);

// Upper-cased letter by letter: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic small letters; everything else as it is. Malformed UTF-8 is kept.
std::string upperCased(std::string_view text);

// The number of characters, a combining mark counting with the letter before it.
std::size_t characterCount(std::string_view text);

// The first `count` characters (whole characters, never part of a UTF-8 sequence).
std::string prefix(std::string_view text, std::size_t count);
}  // namespace StatsText
