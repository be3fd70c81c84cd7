#include "overlay/moments/row_fitting.h"

#include <algorithm>

std::vector<float> fitRowSizes(const std::vector<std::pair<float, float>>& cells, float largestSize, float room,
                               float largestExtent, float gap) {
    if (cells.empty()) return {};
    auto extentLimit = [&](float aspect) { return aspect <= 1 ? largestExtent : largestExtent / aspect; };
    std::vector<float> caps;
    for (const auto& [weight, aspect] : cells) caps.push_back(std::min(extentLimit(aspect), largestSize));
    const float limit = 1.4f * *std::min_element(caps.begin(), caps.end());
    float widest = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) widest = std::max(widest, cells[i].second * caps[i]);
    std::vector<float> sizes;
    float total = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto [weight, aspect] = cells[i];
        float size = std::max(caps[i], aspect <= 1 ? widest : widest / aspect);
        size = std::min(std::min(size, limit), extentLimit(aspect));
        sizes.push_back(size);
        total += weight * size;
    }
    const float free = room - float(cells.size() - 1) * gap;
    if (total > free && total > 0)
        for (auto& size : sizes) size *= free / total;
    return sizes;
}

std::vector<std::string> rotatingWindow(const std::vector<std::string>& keys, std::int64_t size, std::int64_t page) {
    if (size < 1) return {};
    const auto count = std::int64_t(keys.size());
    if (page > 0 && size < count) {
        const std::int64_t start = (size * page) % count;
        std::vector<std::string> out;
        for (std::int64_t i = 0; i < size; ++i) {
            const auto& key = keys[std::size_t((start + i) % count)];
            if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
        }
        return out;
    }
    return {keys.begin(), keys.begin() + std::min(size, count)};
}
