#pragma once
// The program picture's size for code that only needs the numbers (the
// overlay renderer sizes its present surface from it): the compositor's
// cached program resolution.
#include <optional>
#include <string_view>

namespace video {

struct ProgramResolution {
    int width = 1920;
    int height = 1080;
    friend bool operator==(const ProgramResolution&, const ProgramResolution&) = default;
};

// "1280x720", "1920x1080" or "3840x2160" (also "720p", "1080p", "4k").
std::optional<ProgramResolution> parseProgramResolution(std::string_view text);
ProgramResolution resolveProgramResolution();

}  // namespace video
