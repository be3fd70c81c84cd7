#pragma once
// The simulator's knobs, read once from the environment (prefix FELTCAST_SIM_)
// plus the few launch variables of the real engine that change its answers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace backend_sim {

struct SimConfig {
    std::uint16_t port = 3000;
    std::uint64_t seed = 1;
    double speed = 1.0;                    // script seconds per real second
    int seatCount = 0;                     // 0: chosen by the seed, 6 to 9
    int nightHands = 30;                   // hands before the end of the night
    std::vector<std::string> playerNames;  // empty: the built-in cast
    std::string faults;                    // comma-separated fault names
    double faultDelaySeconds = 0;          // real seconds before faults take effect
    std::size_t oversizeBytes = 2u << 20;  // size of the oversize-frame fault
    bool ignoreSigterm = false;
    // From the launcher's environment.
    bool operatorSignedIn = false;  // FELTCAST_OPERATOR_SUB is set
    bool offline = false;           // FELTCAST_SIM_OFFLINE=1: no online service
    // The program reader (what the engine's FFmpeg does with the program).
    std::string dataRoot;         // FELTCAST_DATA_ROOT (absolute); empty: the program is not read
    std::string programFilesDir;  // FC_PROGRAM_FILES_DIR, as the application reads it; empty: /tmp
    std::string ffmpegBin;        // FFMPEG_BIN; empty: ffmpeg from PATH
    int hevcKbps = -1;            // FELTCAST_SIM_HEVC_KBPS: ask for the HEVC track at this rate; -1: never
};

using EnvLookup = std::function<const char*(const char*)>;

// Reads every knob through `lookup` (getenv in the program); the error names
// the variable and the accepted range.
platform::Result<SimConfig, std::string> configFromEnvironment(const EnvLookup& lookup);

}  // namespace backend_sim
