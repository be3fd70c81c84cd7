#pragma once
// The program frame rate this machine can sustain: 30 or 60.
#include <cstdint>
#include <string>

namespace video {

// The override when it is 30 or 60; otherwise 30 with at most 8.5 GB of
// memory, on a processor named exactly "Apple M1" or "Apple M2", or on any
// "Intel…" processor; otherwise 60.
int machineFrameRate(const std::string& processorName, double memoryGB, std::int64_t overrideFps);

}  // namespace video
