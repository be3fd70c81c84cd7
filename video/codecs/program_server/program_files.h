#pragma once
// The two files that tell the backend where the program stream is and what
// it carries, and the two stream switches they and rate control share.
#include <cstdint>
#include <string>

#include "video/codecs/program_server/program_server_settings.h"

namespace video {

struct ProgramCapabilities {
    int width = 0;
    int height = 0;
    int fps = 0;
    std::int64_t bitrateBps = 0;
    bool hevc = false;
    std::int64_t hevcBitrateBps = 0;
    bool hevcCapable = false;
    bool hd = false;
    bool hdCapable = true;
    double writtenAt = 0;  // seconds since 1970
};

// The one-line JSON of the capability file (with its line feed).
std::string programCapabilitiesJSON(const ProgramCapabilities& capabilities);

// Both written whole through a temporary file and a rename; failures are
// ignored, as the backend simply keeps waiting.
void writePortFile(const ProgramServerSettings& settings, std::uint16_t port);
void writeCapabilityFile(const ProgramServerSettings& settings, const ProgramCapabilities& capabilities);

// True means: do not use constant bitrate.
bool streamConstantRateDisabled();
bool streamHEVCForYouTubeEnabled();

}  // namespace video
