#pragma once
// The lit engine's values and small maths: materials and presets (what the
// lit programs receive unchanged), the flare and glow records of the sports
// look's flashes, the white balance and light swing of the frame lighting,
// and the quad and orientation helpers of the lit surfaces.
#include <array>

struct LitMaterial;  // draw.h: 41 floats, 164 bytes

namespace LitEngine {

using Color4 = std::array<float, 4>;

// Flare record (48 bytes).
struct Flare {
    float intensity = 0, radius = 0, baseRadius = 0, parameter = 0;
    std::array<float, 4> zeros{};
    Color4 color{};
    friend bool operator==(const Flare&, const Flare&) = default;
};
static_assert(sizeof(Flare) == 48);

// Glow record (48 bytes): a value, a strength, a reach, then 24 bytes carried unchanged.
struct GlowRecord {
    Color4 value{};
    float strength = 0, reach = 0;
    std::array<float, 6> rest{};
    friend bool operator==(const GlowRecord&, const GlowRecord&) = default;
};
static_assert(sizeof(GlowRecord) == 48);

// A light preset: three vectors and a float.
struct LightPreset {
    std::array<Color4, 3> vectors{};
    float w = 0;
};

using SpotPreset = std::array<float, 9>;

LitMaterial material(const std::array<float, 3>& accent);
LitMaterial materialScaled(const std::array<float, 3>& accent, float brightness);
LitMaterial materialWithEmission(const LitMaterial& base, const std::array<float, 3>& color, float amount);

const LitMaterial& neutralMaterial();
const SpotPreset& spotPreset();
const Flare& restingFlare();
const LightPreset& lightPresetCool();
const LightPreset& lightPresetAmber();
const LightPreset& lightPresetSilver();
const LightPreset& lightPresetWhite();

Flare flare(float seconds, float size, float parameter, const Color4& color);
GlowRecord flash(GlowRecord record, float seconds, float strength);
GlowRecord withReach(GlowRecord record, float width);

// Red and blue gains pulled apart by the warmth, luminance kept at 1.
std::array<float, 3> whiteBalanceGains(float warmth);
// The frame's light direction: the rig's own, or swung sideways by the offset.
Color4 swingLight(bool enabled, float offset);
Color4 scaleColor(const Color4& color, float factor);

// The inverse projective map of a quad (TL, TR, BR, BL) about a centre: from a
// position relative to the centre to the quad's (u, v) (divide x and y by z).
struct QuadMap {
    std::array<std::array<double, 3>, 3> rows{};
    bool degenerate = false;
};
QuadMap quadMap(const std::array<std::array<float, 2>, 4>& corners, const std::array<float, 2>& centre);

// Yaw about the vertical axis then pitch about the horizontal one, as columns.
std::array<std::array<float, 3>, 3> orientation(float yaw, float pitch);

}  // namespace LitEngine
