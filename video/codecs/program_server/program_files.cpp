#include "video/codecs/program_server/program_files.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/files/atomic_write.h"
#include "video/planning/stream_tuning.h"

namespace video {
namespace {

bool envIsOne(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

std::string shortest(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string programCapabilitiesJSON(const ProgramCapabilities& c) {
    std::string out = "{";
    out += "\"width\": " + std::to_string(c.width);
    out += ", \"height\": " + std::to_string(c.height);
    out += ", \"fps\": " + std::to_string(c.fps);
    out += ", \"bitrate_bps\": " + std::to_string(c.bitrateBps);
    out += ", \"hevc\": " + std::string(boolText(c.hevc));
    out += ", \"hevc_bitrate_bps\": " + std::to_string(c.hevcBitrateBps);
    out += ", \"hevc_capable\": " + std::string(boolText(c.hevcCapable));
    out += ", \"hd\": " + std::string(boolText(c.hd));
    out += ", \"hd_capable\": " + std::string(boolText(c.hdCapable));
    out += ", \"written_at\": " + shortest(c.writtenAt);
    out += "}\n";
    return out;
}

void writePortFile(const ProgramServerSettings& settings, std::uint16_t port) {
    (void)platform::files::writeAtomically(settings.portFile, std::to_string(port) + "\n");
}

void writeCapabilityFile(const ProgramServerSettings& settings, const ProgramCapabilities& capabilities) {
    (void)platform::files::writeAtomically(settings.capabilityFile, programCapabilitiesJSON(capabilities));
}

bool streamConstantRateDisabled() {
    if (envIsOne("FC_STREAM_CBR_OFF")) return true;
    if (envIsOne("FC_STREAM_CBR")) return false;
    const auto overrides = StreamTuning::currentValues();
    if (auto it = overrides.find("constant_rate"); it != overrides.end()) return !(it->second >= 0.5);
    if (auto spec = StreamTuning::spec("constant_rate")) return !(spec->defaultValue >= 0.5);
    return true;
}

bool streamHEVCForYouTubeEnabled() {
    const auto overrides = StreamTuning::currentValues();
    if (auto it = overrides.find("hevc_youtube"); it != overrides.end()) {
        if (it->second >= 0.5) return true;
    } else if (auto spec = StreamTuning::spec("hevc_youtube"); spec && spec->defaultValue >= 0.5) {
        return true;
    }
    return envIsOne("FC_STREAM_HEVC");
}

}  // namespace video
