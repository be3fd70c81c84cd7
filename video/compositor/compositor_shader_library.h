#pragma once
// The program compositor's one shader library: a full-screen vertex entry,
// fragment entries (composite, video leg, crossfade, video dissolve,
// standalone, NV12 for the encoder) and their support functions, as one GLSL ES text in the GPU
// layer's FC_VERTEX / FC_FRAGMENT sections. The blocks it reads are in
// compositor_shader_blocks.h.
#include <string>
#include <string_view>
#include <vector>

namespace video {

// The whole text, compiled once by the GPU compositor.
std::string_view compositorShaderSource();

// The vertex entry and the fragment entries, by the names the
// compositor builds its pipelines with.
inline constexpr const char* kFullscreenVertex = "fullscreenVertex";
inline constexpr const char* kCompositeFragment = "compositeFragment";
inline constexpr const char* kVideoLegFragment = "videoLegFragment";
inline constexpr const char* kCrossfadeFragment = "crossfadeFragment";
inline constexpr const char* kStandaloneFragment = "standaloneFragment";
inline constexpr const char* kVideoDissolveFragment = "videoDissolveFragment";
// compositeFragment's result when no effect is on and the grade is off.
inline constexpr const char* kCompositePlainFragment = "compositePlainFragment";
// compositePlainFragment's result, texel for texel, when both inputs have the output's size.
inline constexpr const char* kCompositeExactFragment = "compositeExactFragment";
// A frame's NV12 bytes, packed four to a texel (see the shader).
inline constexpr const char* kPlanarYUVFragment = "planarYUVFragment";

const std::vector<std::string>& compositorShaderEntryNames();
// The support functions the fragment entries are built from.
const std::vector<std::string>& compositorShaderHelperNames();

}  // namespace video
