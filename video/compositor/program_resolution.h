#pragma once
// The program picture's size, resolved once per process: FC_PROGRAM_RESOLUTION
// ("1280x720", "1920x1080", "3840x2160", or "720p", "1080p", "4k"), else
// 1920 × 1080. The overlay renderer sizes its present surface from it.
#include <optional>
#include <string_view>

namespace video {

struct ProgramResolution {
    int width = 1920;
    int height = 1080;
    friend bool operator==(const ProgramResolution&, const ProgramResolution&) = default;
};

std::optional<ProgramResolution> parseProgramResolution(std::string_view text);
ProgramResolution resolveProgramResolution();

}  // namespace video
