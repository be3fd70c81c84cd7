#pragma once
// Faults on demand: each one makes the simulator misbehave the way a sick
// engine would, so the application's recovery paths can be tested.
#include <bitset>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace backend_sim {

enum class Fault : unsigned {
    Health503,      // "health_503": /health answers 503
    HealthSilent,   // "health_silent": /health reads the request and never answers
    WsSilent,       // "ws_silent": game sockets open, then send nothing and answer nothing
    StaleVersion,   // "stale_version": an older snapshot is sent again
    MalformedJson,  // "malformed_json": a truncated JSON text frame
    WrongTypes,     // "wrong_types": a snapshot whose members have the wrong JSON types
    OversizeFrame,  // "oversize_frame": one very large snapshot-shaped text frame
    NonUtf8Frame,   // "non_utf8_frame": a binary frame that is not valid UTF-8
    WsClose,        // "ws_close": the engine closes the game socket
    Count
};

using FaultSet = std::bitset<static_cast<std::size_t>(Fault::Count)>;

// After this many good snapshots on one game socket, the frame faults fire
// (and "ws_close" closes the socket).
inline constexpr int kSnapshotsBetweenFaults = 5;

// "health_503,ws_close"; empty or "none" is no fault. Unknown names are errors.
platform::Result<FaultSet, std::string> parseFaults(std::string_view list);
std::string faultNames(const FaultSet& faults);

// The faults in force, shared by every thread. Faults named at start take
// effect after the start delay; faults set later take effect at once.
class FaultSwitch {
public:
    FaultSwitch(FaultSet initial, std::chrono::steady_clock::duration startDelay);
    bool active(Fault fault) const;
    FaultSet activeSet() const;
    void set(FaultSet faults);

private:
    mutable std::mutex faultsMutex_;
    FaultSet faults_;
    std::chrono::steady_clock::time_point activeFrom_;
};

struct Frame {
    std::string bytes;
    bool binary = false;
};

// The bad frames due now, in a fixed order. `older` is an earlier snapshot
// text with a lower state_version, or null when none was kept yet.
std::vector<Frame> faultFrames(const FaultSet& active, const std::string& latestSnapshot,
                               const std::string* older, std::size_t oversizeBytes);

}  // namespace backend_sim
