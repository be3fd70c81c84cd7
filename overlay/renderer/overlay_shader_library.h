#pragma once
// The overlay's one shader library, kept as GLSL ES text in the application
// and assembled at each renderer construction so that the render and present
// scales are baked in and per-skin colour variants can be appended. Stage code
// sits in the GPU layer's FC_VERTEX / FC_FRAGMENT / FC_COMPUTE sections; every
// entry keeps the name the renderer builds its pipelines by.
#include <string>
#include <string_view>
#include <vector>

namespace overlay::renderer {

// The prelude: the two scale constants, written as decimal floats.
std::string overlayShaderHeader(double renderScale, double presentScale);
// QuadVertex, V2F, the vertex functions, the plain, rounded-clip, dim and SDF
// plate fragments, and the forward declaration of diagHatch.
std::string_view overlayShaderMainBody();
// The hatch, the between-hands grade, the drop shadow and the rings.
std::string_view overlayShaderHatchAndRingBody();
// The supernova fall-in fragment.
std::string_view overlayShaderSupernovaBody();
// The sRGB helpers and the two compute kernels.
std::string_view overlayShaderKernelBody();

// The comment line under which the per-skin variants are appended.
inline constexpr std::string_view kSkinVariantsMarker = "// ---- Per-skin variants, generated from the skin sheets ----";

// Every entry function the renderer and its passes look up by name.
const std::vector<std::string>& overlayShaderEntryNames();
// Helper functions the Parts of the drawing code rely on (not entries).
const std::vector<std::string>& overlayShaderHelperNames();

// The house colours of the hatch (8-bit channels) and of the neon ring.
struct HouseShaderColors {
    static constexpr unsigned char hatchBase[3] = {0x0B, 0x10, 0x17};
    static constexpr unsigned char hatchLine15[3] = {0x14, 0x1D, 0x29};
    static constexpr unsigned char hatchLine05[3] = {0x1D, 0x28, 0x38};
    static constexpr float neonCyan[3] = {0.0f, 0.94118f, 1.0f};
    static constexpr float neonMagenta[3] = {1.0f, 0.0f, 0.90196f};
};

}  // namespace overlay::renderer
