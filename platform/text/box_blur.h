#pragma once
// The blur of text shadows: three box-blur passes per axis over an 8-bit
// alpha plane, which together approximate a Gaussian (the box sizes of the
// SVG/CSS filter effects specification). Pixels outside the plane count as
// transparent.
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::text {

// One box pass: the window [i - left, i - left + size - 1] around pixel i.
struct BoxPass {
    int size;
    int left;
};
// The three passes for a Gaussian of standard deviation sigma (pixels). All
// sizes are 1 (no blur) when sigma is too small to matter.
std::array<BoxPass, 3> gaussianBoxPasses(double sigma);

void gaussianBlurAlpha(std::uint8_t* plane, int width, int height, std::size_t stride, double sigma);

// Core Graphics and CSS give a shadow's blur as a radius about twice the
// Gaussian's standard deviation.
inline double shadowSigmaForBlurRadius(double blur) { return blur > 0 ? blur / 2 : 0; }

}  // namespace platform::text
