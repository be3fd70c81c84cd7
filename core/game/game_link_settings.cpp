#include "core/game/game_link_settings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace game_link {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Read with the sign so that the most negative value fits.
    std::string signedText = (negative ? "-" : "") + std::string(text);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (ec != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

Settings settingsFrom(const char* port, const char* legacyWs, const char* fenceOff, const char* latTrace) {
    Settings s;
    if (port) {
        // A number that is no usable port cannot form the URL: it counts as unset.
        if (auto value = parseDecimalInteger(port); value && *value > 0 && *value <= 65535) {
            s.port = static_cast<std::uint16_t>(*value);
        }
    }
    if (legacyWs && std::string_view(legacyWs) == "1") s.path = legacyPath;
    if (fenceOff && std::string_view(fenceOff) == "1") s.fenceOn = false;
    s.latencyTrace = latTrace != nullptr;
    return s;
}

const Settings& settings() {
    static const Settings s = settingsFrom(std::getenv("FC_BACKEND_WS_PORT"), std::getenv("FC_OVERLAY_USE_LEGACY_WS"),
                                           std::getenv("FC_WS_FENCE_OFF"), std::getenv("FC_LAT_TRACE"));
    return s;
}

std::string urlText(const Settings& s) { return "ws://127.0.0.1:" + std::to_string(s.port) + s.path; }

}  // namespace game_link
