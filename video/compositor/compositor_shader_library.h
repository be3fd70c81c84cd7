#pragma once
// The program compositor's one shader library: a full-screen vertex entry,
// five fragment entries (composite, video leg, crossfade, video dissolve,
// standalone) and their support functions, as one GLSL ES text in the GPU
// layer's FC_VERTEX / FC_FRAGMENT sections. The blocks it reads are in
// compositor_shader_blocks.h.
#include <string>
#include <string_view>
#include <vector>

namespace video {

// The whole text, compiled once by the GPU compositor.
std::string_view compositorShaderSource();

// The vertex entry and the five fragment entries, by the names the
// compositor builds its pipelines with.
inline constexpr const char* kFullscreenVertex = "fullscreenVertex";
inline constexpr const char* kCompositeFragment = "compositeFragment";
inline constexpr const char* kVideoLegFragment = "videoLegFragment";
inline constexpr const char* kCrossfadeFragment = "crossfadeFragment";
inline constexpr const char* kStandaloneFragment = "standaloneFragment";
inline constexpr const char* kVideoDissolveFragment = "videoDissolveFragment";
// compositeFragment's result when no effect is on and the grade is off.
inline constexpr const char* kCompositePlainFragment = "compositePlainFragment";

const std::vector<std::string>& compositorShaderEntryNames();
// The support functions the fragment entries are built from.
const std::vector<std::string>& compositorShaderHelperNames();

}  // namespace video
