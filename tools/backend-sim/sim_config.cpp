#include "tools/backend-sim/sim_config.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include <nlohmann/json.hpp>

namespace backend_sim {
namespace {

using platform::Err;

template <class T>
bool parseWhole(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool parseDecimal(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(out);
}

std::string rangeError(const char* name, std::string_view value, const char* accepted) {
    return std::string(name) + "=\"" + std::string(value) + "\" is not valid: expected " + accepted;
}

// A name must be short, printable and valid UTF-8, since it is written into
// every snapshot.
bool acceptableName(const std::string& name) {
    if (name.empty() || name.size() > 40) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    try {
        (void)nlohmann::json(name).dump();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

}  // namespace

platform::Result<SimConfig, std::string> configFromEnvironment(const EnvLookup& lookup) {
    SimConfig config;
    auto text = [&](const char* name) -> std::string_view {
        const char* value = lookup(name);
        return value ? std::string_view(value) : std::string_view();
    };

    if (auto v = text("FELTCAST_SIM_PORT"); !v.empty()) {
        unsigned port = 0;
        if (!parseWhole(v, port) || port < 1 || port > 65535)
            return Err(rangeError("FELTCAST_SIM_PORT", v, "a port from 1 to 65535"));
        config.port = static_cast<std::uint16_t>(port);
    }
    if (auto v = text("FELTCAST_SIM_SEED"); !v.empty()) {
        if (!parseWhole(v, config.seed))
            return Err(rangeError("FELTCAST_SIM_SEED", v, "an unsigned 64-bit decimal integer"));
    }
    if (auto v = text("FELTCAST_SIM_SPEED"); !v.empty()) {
        if (!parseDecimal(v, config.speed) || config.speed < 0.01 || config.speed > 10000)
            return Err(rangeError("FELTCAST_SIM_SPEED", v, "a number from 0.01 to 10000"));
    }
    if (auto v = text("FELTCAST_SIM_SEATS"); !v.empty()) {
        if (!parseWhole(v, config.seatCount) || config.seatCount < 6 || config.seatCount > 9)
            return Err(rangeError("FELTCAST_SIM_SEATS", v, "a seat count from 6 to 9"));
    }
    if (auto v = text("FELTCAST_SIM_NIGHT_HANDS"); !v.empty()) {
        if (!parseWhole(v, config.nightHands) || config.nightHands < 1 || config.nightHands > 100000)
            return Err(rangeError("FELTCAST_SIM_NIGHT_HANDS", v, "a hand count from 1 to 100000"));
    }
    if (auto v = text("FELTCAST_SIM_NAMES"); !v.empty()) {
        std::string_view rest = v;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            std::string name(rest.substr(0, comma));
            if (!acceptableName(name))
                return Err(rangeError("FELTCAST_SIM_NAMES", v,
                                      "comma-separated names of 1 to 40 printable UTF-8 bytes"));
            config.playerNames.push_back(std::move(name));
            if (config.playerNames.size() > 9)
                return Err(rangeError("FELTCAST_SIM_NAMES", v, "at most 9 names"));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    config.faults = std::string(text("FELTCAST_SIM_FAULTS"));
    if (auto v = text("FELTCAST_SIM_FAULT_DELAY_S"); !v.empty()) {
        if (!parseDecimal(v, config.faultDelaySeconds) || config.faultDelaySeconds < 0 ||
            config.faultDelaySeconds > 86400)
            return Err(rangeError("FELTCAST_SIM_FAULT_DELAY_S", v, "seconds from 0 to 86400"));
    }
    if (auto v = text("FELTCAST_SIM_OVERSIZE_BYTES"); !v.empty()) {
        if (!parseWhole(v, config.oversizeBytes) || config.oversizeBytes < 1024 ||
            config.oversizeBytes > (64u << 20))
            return Err(rangeError("FELTCAST_SIM_OVERSIZE_BYTES", v, "a size from 1024 to 67108864"));
    }
    config.ignoreSigterm = text("FELTCAST_SIM_IGNORE_SIGTERM") == "1";
    config.operatorSignedIn = !text("FELTCAST_OPERATOR_SUB").empty();
    config.offline = text("FELTCAST_SIM_OFFLINE") == "1";
    if (auto v = text("FELTCAST_DATA_ROOT"); !v.empty()) {
        if (v.front() != '/') return Err(rangeError("FELTCAST_DATA_ROOT", v, "an absolute path"));
        config.dataRoot = std::string(v);
    }
    if (auto v = text("FC_PROGRAM_FILES_DIR"); !v.empty() && v.front() == '/') config.programFilesDir = std::string(v);
    config.ffmpegBin = std::string(text("FFMPEG_BIN"));
    if (auto v = text("FELTCAST_SIM_HEVC_KBPS"); !v.empty()) {
        if (!parseWhole(v, config.hevcKbps) || config.hevcKbps < 0 || config.hevcKbps > 200000)
            return Err(rangeError("FELTCAST_SIM_HEVC_KBPS", v, "a rate from 0 to 200000 kbit/s"));
    }
    return config;
}

}  // namespace backend_sim
