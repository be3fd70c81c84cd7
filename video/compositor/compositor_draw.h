#pragma once
// The CPU drawing of the compositor's fallback path: premultiplied BGRA
// pictures drawn stretched over a whole destination, copied or blended
// source-over, with an overall alpha. Same-size draws take each pixel as is
// (no interpolation); scaled draws are bilinear.
#include <cstddef>
#include <cstdint>

namespace compositor_draw {

struct Picture {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
};
struct Target {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
};

enum class Mode { copy, sourceOver };

// Draws `source` into the rectangle (x, y, w, h) of `target` (clipped).
void draw(const Target& target, const Picture& source, int x, int y, int w, int h, Mode mode, float alpha = 1.0f);
// Fills the whole target with one premultiplied BGRA colour.
void fill(const Target& target, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a);

}  // namespace compositor_draw
