#include "overlay/moments/overlay_language.h"

#include <mutex>

namespace {
struct Languages {
    std::mutex lock;  // guards the members below
    std::string current = "en";
    std::map<std::string, std::map<std::string, std::string>, std::less<>> tables;
};
Languages& languages() {
    static Languages l;
    return l;
}
}  // namespace

namespace OverlayLanguage {
std::string current() {
    std::lock_guard guard(languages().lock);
    return languages().current;
}
void setCurrent(std::string_view code) {
    std::lock_guard guard(languages().lock);
    languages().current = std::string(code);
}
void setTable(std::string_view code, std::map<std::string, std::string> table) {
    std::lock_guard guard(languages().lock);
    languages().tables[std::string(code)] = std::move(table);
}
}  // namespace OverlayLanguage

std::string localizeOverlayText(std::string_view key) {
    auto& l = languages();
    std::lock_guard guard(l.lock);
    if (l.current == "en") return std::string(key);
    auto table = l.tables.find(l.current);
    if (table == l.tables.end()) return std::string(key);
    auto entry = table->second.find(std::string(key));
    return entry == table->second.end() ? std::string(key) : entry->second;
}

std::vector<std::string> localizeOverlayText(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (const auto& k : keys) out.push_back(localizeOverlayText(k));
    return out;
}
