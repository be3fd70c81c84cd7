#pragma once
// Turns a library text into the GLSL ES source of one stage.
#include <string>

#include "platform/gpu/gpu_types.h"

namespace platform::gpu::detail {

// `entry` empty: the stage with an empty main, to check that it compiles.
std::string stageSource(const std::string& library, ShaderStage stage, const std::string& entry, int minorVersion);
const char* stageName(ShaderStage stage);

}  // namespace platform::gpu::detail
