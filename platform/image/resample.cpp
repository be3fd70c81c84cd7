#include "platform/image/resample.h"

#include <algorithm>
#include <cmath>

namespace platform::image {
namespace {

// For one axis: the source span and per-source-pixel weights of each output pixel.
struct Tap {
    int first;
    std::vector<float> weights;
};

std::vector<Tap> taps(int sourceSize, int targetSize) {
    std::vector<Tap> result(static_cast<std::size_t>(targetSize));
    const double ratio = static_cast<double>(sourceSize) / targetSize;
    for (int o = 0; o < targetSize; ++o) {
        const double begin = o * ratio, end = std::min<double>((o + 1) * ratio, sourceSize);
        Tap& tap = result[static_cast<std::size_t>(o)];
        tap.first = static_cast<int>(std::floor(begin));
        const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int s = tap.first; s <= last; ++s) {
            const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            tap.weights.push_back(static_cast<float>(covered / (end - begin)));
        }
    }
    return result;
}

}  // namespace

Size fitWithin(int width, int height, int maxSide) {
    const int longer = std::max(width, height);
    if (maxSide <= 0 || longer <= maxSide) return {width, height};
    const double factor = static_cast<double>(maxSide) / longer;
    const auto scaled = [&](int side) { return std::max(1, static_cast<int>(std::lround(side * factor))); };
    return width >= height ? Size{maxSide, scaled(height)} : Size{scaled(width), maxSide};
}

BgraImage scaleDown(const BgraImage& image, int width, int height) {
    if (image.empty() || width <= 0 || height <= 0 || (width >= image.width && height >= image.height))
        return image;
    width = std::min(width, image.width);
    height = std::min(height, image.height);
    const auto across = taps(image.width, width);
    const auto down = taps(image.height, height);

    // Horizontal pass into floats (source rows × output columns), then vertical.
    std::vector<float> rows(static_cast<std::size_t>(image.height) * width * 4);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.row(y);
        float* dst = rows.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const Tap& tap = across[static_cast<std::size_t>(x)];
            float sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const std::uint8_t* p = src + (static_cast<std::size_t>(tap.first) + k) * 4;
                for (int c = 0; c < 4; ++c) sum[c] += p[c] * tap.weights[k];
            }
            std::copy(sum, sum + 4, dst + static_cast<std::size_t>(x) * 4);
        }
    }
    BgraImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(out.stride() * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const Tap& tap = down[static_cast<std::size_t>(y)];
        std::uint8_t* dst = out.row(y);
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * 4; ++i) {
            float sum = 0;
            for (std::size_t k = 0; k < tap.weights.size(); ++k)
                sum += rows[(static_cast<std::size_t>(tap.first) + k) * width * 4 + i] * tap.weights[k];
            dst[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
        }
    }
    return out;
}

}  // namespace platform::image
