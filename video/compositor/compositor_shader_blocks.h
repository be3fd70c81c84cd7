#pragma once
// The parameter blocks the program compositor's shaders read, byte for byte
// as the host fills them: plain 32-bit floats, vec4s for the quad and light
// tables, so the std140 layout of the GLSL blocks is the same as the C++ one.
#include <array>
#include <cstdint>

namespace video {

// The camera image pipeline of one camera (crop, aspect fit, resample,
// denoise, sharpen, grade). 64 bytes.
struct CamGrade {
    float exposure = 0;     // stops
    float temperature = 0;  // -1 cool ... +1 warm
    float tint = 0;         // -1 green ... +1 magenta
    float lift = 0;         // black level, -0.1 ... +0.1
    float contrast = 1;     // about mid-grey
    float saturation = 1;
    float sharpen = 0;      // 0 off ... 1 strong
    float enabled = 0;      // above 0.5 runs the pipeline
    float srcW = 1920, srcH = 1080;
    float dstW = 1920, dstH = 1080;
    float zoom = 1;  // punch-in, 1 ... 4
    float cropCX = 0.5f, cropCY = 0.5f;
    float denoise = 0;  // temporal, 0 off ... 1 strong

    // The pass-through grade.
    static CamGrade neutral() { return CamGrade{}; }
};
static_assert(sizeof(CamGrade) == 64);

// The bomb-pot supernova's state for one frame. 32 bytes.
struct NovaFX {
    float t = 0;       // seconds from the detonation (negative while collapsing)
    float active = 0;  // above 0.5: on
    float sx = 0, sy = 0;  // shake, reference pixels
    float rot = 0;         // radians
    float zoom = 1;        // punch-in
    float ca = 0;          // colour fringe
    float pad = 0;

    static NovaFX inactive() { return NovaFX{}; }
};
static_assert(sizeof(NovaFX) == 32);

struct Float4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// Frosted-glass panes and room lights. All zeros switches both off. 352 bytes.
struct GlassFrost {
    // Six convex quads: quad k has corners 0, 1 in q[2k] (xy, zw) and 2, 3 in
    // q[2k+1], in normalised output coordinates.
    std::array<Float4, 12> q{};
    // x frost strength, y blur radius (1080p px), z quad count, w darkening.
    Float4 params;
    // Four lights: (centre.xy, radius.xy) in l[2k], (rgb, strength) in l[2k+1].
    std::array<Float4, 8> l{};
    // x light count, y light lane live (above 0.5).
    Float4 params2;
};
static_assert(sizeof(GlassFrost) == 352);

}  // namespace video
