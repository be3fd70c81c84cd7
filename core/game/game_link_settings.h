#pragma once
// The game link's settings from the process environment, read once on first
// use and kept for the life of the process.
#include <cstdint>
#include <optional>
#include <string>

namespace game_link {

inline constexpr std::uint16_t defaultPort = 3000;
inline constexpr const char* gamePath = "/ws/game-state";
inline constexpr const char* legacyPath = "/ws";

struct Settings {
    std::uint16_t port = defaultPort;  // FC_BACKEND_WS_PORT
    std::string path = gamePath;       // "/ws" when FC_OVERLAY_USE_LEGACY_WS is "1"
    bool fenceOn = true;               // off when FC_WS_FENCE_OFF is "1"
    bool latencyTrace = false;         // FC_LAT_TRACE present, whatever its value
};

// The settings of this process (environment read on the first call).
const Settings& settings();
// The settings a given environment would give (nullptr: variable unset).
Settings settingsFrom(const char* port, const char* legacyWs, const char* fenceOff, const char* latTrace);

// A decimal integer: optional leading "+" or "-", then digits only, within
// the signed 64-bit range; anything else gives none.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

// "ws://127.0.0.1:<port><path>".
std::string urlText(const Settings& settings);

}  // namespace game_link
