#include "overlay/engine/draw_list_diff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace DrawListDiff {
namespace {

bool empty(const OverlayRect& r) { return !(r.width > 0) || !(r.height > 0); }
double area(const OverlayRect& r) { return r.width * r.height; }

OverlayRect unite(const OverlayRect& a, const OverlayRect& b) {
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool intersects(const OverlayRect& a, const OverlayRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height &&
           !empty(a) && !empty(b);
}

struct Matching {
    std::vector<bool> matchedPrevious;
    std::vector<bool> matchedCurrent;
    std::vector<std::pair<size_t, size_t>> pairs;  // (current, previous)
};

Matching match(const std::vector<OverlayDraw>& previous, const std::vector<OverlayDraw>& current) {
    Matching m{std::vector<bool>(previous.size()), std::vector<bool>(current.size()), {}};
    std::unordered_map<std::uint64_t, std::vector<size_t>> index;
    for (size_t p = 0; p < previous.size(); ++p)
        if (!previous[p].isVolatile) index[previous[p].hash].push_back(p);
    std::unordered_map<std::uint64_t, size_t> cursor;
    for (size_t i = 0; i < current.size(); ++i) {
        const OverlayDraw& c = current[i];
        if (c.isVolatile) continue;
        auto entry = index.find(c.hash);
        if (entry == index.end()) continue;
        const auto& list = entry->second;
        size_t& k = cursor[c.hash];
        for (size_t at = k; at < list.size(); ++at) {
            const size_t p = list[at];
            if (m.matchedPrevious[p] || !isSameDraw(previous[p], c)) continue;
            m.matchedPrevious[p] = true;
            m.matchedCurrent[i] = true;
            m.pairs.emplace_back(i, p);
            k = at + 1;
            break;
        }
        if (!m.matchedCurrent[i]) k = list.size();
    }
    return m;
}

template <class T>
bool sameObjects(const std::map<uint32_t, std::shared_ptr<T>>& a, const std::map<uint32_t, std::shared_ptr<T>>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [index, object] : a) {
        auto other = b.find(index);
        if (other == b.end() || other->second != object) return false;
    }
    return true;
}

}  // namespace

bool isSameDraw(const OverlayDraw& a, const OverlayDraw& b) {
    return a.hash == b.hash && a.pipeline == b.pipeline && a.type == b.type && a.start == b.start &&
           a.count == b.count && a.scissor == b.scissor && a.vertexBytes == b.vertexBytes &&
           a.fragmentBytes == b.fragmentBytes && sameObjects(a.textures, b.textures) &&
           sameObjects(a.samplers, b.samplers);
}

std::set<size_t> longestOrderedRun(const std::vector<size_t>& values) {
    std::vector<size_t> tops;  // positions
    std::vector<std::optional<size_t>> predecessor(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        auto pile = std::lower_bound(tops.begin(), tops.end(), values[i],
                                     [&](size_t top, size_t value) { return values[top] < value; });
        if (pile != tops.begin()) predecessor[i] = *(pile - 1);
        if (pile == tops.end()) tops.push_back(i);
        else *pile = i;
    }
    std::set<size_t> run;
    if (tops.empty()) return run;
    for (std::optional<size_t> at = tops.back(); at; at = predecessor[*at]) run.insert(*at);
    return run;
}

std::optional<std::vector<OverlayRect>> changedRegion(const std::vector<OverlayDraw>& previous,
                                                      const std::vector<OverlayDraw>& current, double width,
                                                      double height) {
    const Matching m = match(previous, current);
    std::vector<OverlayRect> dirty;
    auto add = [&](const OverlayDraw& draw) {
        if (!draw.bounds) return false;
        if (!empty(*draw.bounds)) dirty.push_back(*draw.bounds);
        return true;
    };
    for (size_t i = 0; i < current.size(); ++i)
        if (!m.matchedCurrent[i] && !add(current[i])) return std::nullopt;
    for (size_t p = 0; p < previous.size(); ++p)
        if (!m.matchedPrevious[p] && !add(previous[p])) return std::nullopt;
    std::vector<size_t> order;
    for (const auto& pair : m.pairs) order.push_back(pair.second);
    const std::set<size_t> kept = longestOrderedRun(order);
    for (size_t k = 0; k < m.pairs.size(); ++k)
        if (!kept.count(k) && !add(current[m.pairs[k].first])) return std::nullopt;
    return coalesceRects(std::move(dirty), width, height);
}

std::optional<std::vector<OverlayRect>> coalesceRects(std::vector<OverlayRect> rects, double width, double height) {
    std::vector<OverlayRect> snapped;
    for (const OverlayRect& r : rects) {
        const double left = std::max(0.0, std::floor(r.x / 4) * 4);
        const double top = std::max(0.0, std::floor(r.y / 4) * 4);
        const double right = std::min(width, std::ceil((r.x + r.width) / 4) * 4);
        const double bottom = std::min(height, std::ceil((r.y + r.height) / 4) * 4);
        OverlayRect s{left, top, right - left, bottom - top};
        if (!empty(s)) snapped.push_back(s);
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t a = 0; a < snapped.size() && !merged; ++a)
            for (size_t b = a + 1; b < snapped.size() && !merged; ++b) {
                const OverlayRect grown{snapped[a].x - 16, snapped[a].y - 16, snapped[a].width + 32,
                                        snapped[a].height + 32};
                if (intersects(grown, snapped[b])) {
                    snapped[a] = unite(snapped[a], snapped[b]);
                    snapped.erase(snapped.begin() + static_cast<std::ptrdiff_t>(b));
                    merged = true;
                }
            }
    }
    while (snapped.size() > 8) {
        size_t bestA = 0, bestB = 1;
        double bestCost = INFINITY;
        for (size_t a = 0; a < snapped.size(); ++a)
            for (size_t b = a + 1; b < snapped.size(); ++b) {
                const double cost = area(unite(snapped[a], snapped[b])) - area(snapped[a]) - area(snapped[b]);
                if (cost < bestCost) bestCost = cost, bestA = a, bestB = b;
            }
        snapped[bestA] = unite(snapped[bestA], snapped[bestB]);
        snapped.erase(snapped.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
    double total = 0;
    for (const OverlayRect& r : snapped) total += area(r);
    if (total > 0.6 * width * height) return std::nullopt;
    return snapped;
}

std::string label(const OverlayDraw& draw) {
    std::string text = draw.pipeline && !draw.pipeline->label().empty() ? draw.pipeline->label() : "unlabelled";
    if (draw.isVolatile) text += " (volatile)";
    return text;
}

std::string describeChanges(const std::vector<OverlayDraw>& previous, const std::vector<OverlayDraw>& current,
                            double width, double height) {
    const Matching m = match(previous, current);
    std::vector<const OverlayDraw*> changed;
    for (size_t i = 0; i < current.size(); ++i)
        if (!m.matchedCurrent[i]) changed.push_back(&current[i]);
    for (size_t p = 0; p < previous.size(); ++p)
        if (!m.matchedPrevious[p]) changed.push_back(&previous[p]);
    for (const OverlayDraw* draw : changed)
        if (!draw->bounds) return "a changed draw has no bounds: " + label(*draw);
    std::stable_sort(changed.begin(), changed.end(),
                     [](const OverlayDraw* a, const OverlayDraw* b) { return area(*a->bounds) > area(*b->bounds); });
    std::string text = std::to_string(changed.size()) + " changed draws; largest ";
    for (size_t i = 0; i < changed.size() && i < 3; ++i) {
        const OverlayRect& b = *changed[i]->bounds;
        char entry[160];
        std::snprintf(entry, sizeof entry, " %.0f%% at %.0f,%.0f %.0fx%.0f", area(b) / (width * height) * 100, b.x,
                      b.y, b.width, b.height);
        text += (i ? "; " : "") + label(*changed[i]) + entry;
    }
    return text;
}

void replay(const std::vector<OverlayDraw>& draws, OverlayEncoder& encoder, const std::optional<OverlayRect>& clip,
            double width, double height) {
    using platform::gpu::ScissorRect;
    const ScissorRect base = clip ? ScissorRect{std::int64_t(clip->x), std::int64_t(clip->y),
                                                std::int64_t(clip->width), std::int64_t(clip->height)}
                                  : ScissorRect{0, 0, std::int64_t(width), std::int64_t(height)};
    std::optional<ScissorRect> lastScissor;
    const platform::gpu::RenderPipelineState* lastPipeline = nullptr;
    for (const OverlayDraw& draw : draws) {
        if (clip && draw.bounds && !intersects(*draw.bounds, *clip)) continue;
        const ScissorRect own = draw.scissor.value_or(ScissorRect{0, 0, std::int64_t(width), std::int64_t(height)});
        const std::int64_t x0 = std::max(own.x, base.x), y0 = std::max(own.y, base.y);
        const std::int64_t x1 = std::min(own.x + own.width, base.x + base.width);
        const std::int64_t y1 = std::min(own.y + own.height, base.y + base.height);
        if (x1 - x0 <= 0 || y1 - y0 <= 0) continue;
        const ScissorRect scissor{x0, y0, x1 - x0, y1 - y0};
        if (scissor != lastScissor) encoder.setScissorRect(scissor), lastScissor = scissor;
        if (draw.pipeline.get() != lastPipeline)
            encoder.setRenderPipelineState(draw.pipeline), lastPipeline = draw.pipeline.get();
        for (const auto& [index, bytes] : draw.vertexBytes) encoder.setVertexBytes(bytes.data(), bytes.size(), index);
        for (const auto& [index, bytes] : draw.fragmentBytes)
            encoder.setFragmentBytes(bytes.data(), bytes.size(), index);
        for (const auto& [index, texture] : draw.textures) encoder.setFragmentTexture(texture, index);
        for (const auto& [index, sampler] : draw.samplers) encoder.setFragmentSamplerState(sampler, index);
        encoder.drawPrimitives(draw.type, draw.start, draw.count);
    }
}

}  // namespace DrawListDiff
