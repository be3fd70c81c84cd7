#include "platform/text/box_blur.h"

#include <cmath>
#include <vector>

namespace platform::text {
namespace {

// One pass along a line of n samples spaced `step` bytes apart.
void boxLine(std::uint8_t* line, int n, std::size_t step, BoxPass pass, std::vector<std::uint8_t>& scratch) {
    if (pass.size <= 1) return;
    scratch.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) scratch[static_cast<std::size_t>(i)] = line[static_cast<std::size_t>(i) * step];
    const auto at = [&](int i) -> unsigned { return i >= 0 && i < n ? scratch[static_cast<std::size_t>(i)] : 0u; };
    unsigned sum = 0;
    for (int i = -pass.left; i < -pass.left + pass.size; ++i) sum += at(i);
    const unsigned half = static_cast<unsigned>(pass.size) / 2;
    for (int i = 0; i < n; ++i) {
        line[static_cast<std::size_t>(i) * step] = static_cast<std::uint8_t>((sum + half) / static_cast<unsigned>(pass.size));
        sum += at(i - pass.left + pass.size);
        sum -= at(i - pass.left);
    }
}

}  // namespace

std::array<BoxPass, 3> gaussianBoxPasses(double sigma) {
    const int d = sigma > 0 ? static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * M_PI) / 4 + 0.5)) : 0;
    if (d <= 1) return {BoxPass{1, 0}, BoxPass{1, 0}, BoxPass{1, 0}};
    if (d % 2 == 1) return {BoxPass{d, d / 2}, BoxPass{d, d / 2}, BoxPass{d, d / 2}};
    // Even size: one box leaning left, one leaning right, then one of d + 1 centred.
    return {BoxPass{d, d / 2}, BoxPass{d, d / 2 - 1}, BoxPass{d + 1, d / 2}};
}

void gaussianBlurAlpha(std::uint8_t* plane, int width, int height, std::size_t stride, double sigma) {
    if (!plane || width <= 0 || height <= 0) return;
    const auto passes = gaussianBoxPasses(sigma);
    if (passes[0].size <= 1) return;
    std::vector<std::uint8_t> scratch;
    for (int y = 0; y < height; ++y)
        for (const BoxPass& pass : passes) boxLine(plane + stride * static_cast<std::size_t>(y), width, 1, pass, scratch);
    for (int x = 0; x < width; ++x)
        for (const BoxPass& pass : passes) boxLine(plane + x, height, stride, pass, scratch);
}

}  // namespace platform::text
