#pragma once
// The overlay's words in the operator's overlay language. English is the
// key itself; another language reads its table and falls back to the key.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace OverlayLanguage {
// The current language code ("en" until set); any thread.
std::string current();
void setCurrent(std::string_view code);
// Installs (replaces) the table of a language.
void setTable(std::string_view code, std::map<std::string, std::string> table);
}  // namespace OverlayLanguage

std::string localizeOverlayText(std::string_view key);
std::vector<std::string> localizeOverlayText(const std::vector<std::string>& keys);
