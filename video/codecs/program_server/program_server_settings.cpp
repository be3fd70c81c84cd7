#include "video/codecs/program_server/program_server_settings.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace video {

std::string ProgramServerSettings::rangeText() const {
    return std::to_string(basePort) + "–" + std::to_string(lastPort());
}

ProgramServerSettings ProgramServerSettings::fromEnvironment() {
    ProgramServerSettings settings;
    if (const char* base = std::getenv("FC_PROGRAM_PORT_BASE"); base && *base) {
        unsigned value = 0;
        const char* end = base + std::strlen(base);
        const auto [ptr, ec] = std::from_chars(base, end, value);
        if (ec == std::errc() && ptr == end && value >= 1024 && value + settings.portCount - 1 <= 65535)
            settings.basePort = static_cast<std::uint16_t>(value);
    }
    if (const char* dir = std::getenv("FC_PROGRAM_FILES_DIR"); dir && *dir == '/') {
        std::error_code ec;
        if (std::filesystem::is_directory(dir, ec)) {
            settings.portFile = (std::filesystem::path(dir) / "feltcast-compositor-port.txt").string();
            settings.capabilityFile = (std::filesystem::path(dir) / "feltcast-compositor-program.json").string();
        }
    }
    return settings;
}

}  // namespace video
