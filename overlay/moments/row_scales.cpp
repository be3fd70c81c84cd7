#include "overlay/moments/row_scales.h"

#include <algorithm>
#include <limits>

std::vector<float> rowScales(const std::vector<LayoutSize>& sizes, float largest, float rowWidth, float room,
                             float gap) {
    std::vector<float> scales;
    if (sizes.empty()) return scales;
    scales.reserve(sizes.size());
    // A card of height 1 or less is not divided by its height: it fits any room.
    auto tall = [](const LayoutSize& size) { return size.height > 1; };

    for (const auto& size : sizes) scales.push_back(tall(size) ? std::min(room / size.height, largest) : std::min(room, largest));

    float tallest = 0, smallest = std::numeric_limits<float>::max();
    for (size_t i = 0; i < sizes.size(); ++i) {
        tallest = std::max(tallest, sizes[i].height * scales[i]);
        smallest = std::min(smallest, scales[i]);
    }
    for (size_t i = 0; i < sizes.size(); ++i) {
        float s = scales[i];
        if (tall(sizes[i])) s = std::min(std::max(s, tallest / sizes[i].height), room / sizes[i].height);
        scales[i] = std::min(s, 1.4f * smallest);
    }

    float total = 0;
    for (size_t i = 0; i < sizes.size(); ++i) total += sizes[i].width * scales[i];
    const float available = rowWidth - float(sizes.size() - 1) * gap;
    if (total > available && total > 0) {
        const float factor = std::max(available, 0.0f) / total;
        for (float& s : scales) s *= factor;
    }
    return scales;
}
