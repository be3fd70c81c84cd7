#pragma once
// The typed messages the engine sends the application about the program
// stream, on the game socket: a keyframe now, and the second video track its
// destinations want. Compact JSON with "type" first, as the application's
// dispatcher expects.
#include <string>

namespace backend_sim {

std::string requestKeyframeMessage();
// Asks for the HEVC track at `kbps` (0: at the main track's rate).
std::string streamCodecsMessage(int hevcKbps);

}  // namespace backend_sim
