#include "video/compositor/program_resolution.h"

#include <cstdlib>
#include <mutex>

namespace video {

std::optional<ProgramResolution> parseProgramResolution(std::string_view text) {
    if (text == "1280x720" || text == "720p" || text == "720") return ProgramResolution{1280, 720};
    if (text == "1920x1080" || text == "1080p" || text == "1080") return ProgramResolution{1920, 1080};
    if (text == "3840x2160" || text == "2160p" || text == "2160" || text == "4k" || text == "4K")
        return ProgramResolution{3840, 2160};
    return std::nullopt;
}

ProgramResolution resolveProgramResolution() {
    static std::once_flag once;
    static ProgramResolution resolved;
    std::call_once(once, [] {
        const char* value = std::getenv("FC_PROGRAM_RESOLUTION");
        if (value)
            if (auto parsed = parseProgramResolution(value)) resolved = *parsed;
    });
    return resolved;
}

}  // namespace video
