#include "overlay/engine/lit_layout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/log.h"
#include "overlay/engine/lit_engine.h"

namespace LitLayout {

namespace {

float cross(const Vec2& a, const Vec2& b) { return a[0] * b[1] - a[1] * b[0]; }
Vec2 minus(const Vec2& a, const Vec2& b) { return {a[0] - b[0], a[1] - b[1]}; }
Vec2 lerp(const Vec2& a, const Vec2& b, float t) { return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t}; }

// Expired texture entries are dropped once the map grows past this.
constexpr size_t kPruneAbove = 1024;

}  // namespace

bool Surface::contains(float x, float y) const {
    const Vec2 p{x, y};
    const Vec2* corners[4] = {&nw, &ne, &se, &sw};
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec2& a = *corners[i];
        const Vec2& b = *corners[(i + 1) % 4];
        const float c = cross(minus(b, a), minus(p, a));
        if (std::fabs(c) < 0.000001f) continue;  // on this edge's line
        const int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    if (cut == std::array<float, 4>{}) return true;

    const Vec2 e1 = minus(ne, nw), e2 = minus(sw, nw), q = minus(p, nw);
    const float det = cross(e1, e2);
    if (std::fabs(det) <= 0.001f) return false;
    const float u = cross(q, e2) / det, v = cross(e1, q) / det;
    if (u < 0 || u > 1 || v < 0 || v > 1) return false;
    const float ly = (v - 0.5f) * size[1];
    const float lx = (u - 0.5f) * size[0] + slant * ly;
    const float halfX = size[0] / 2, halfY = size[1] / 2;
    static constexpr float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    for (size_t i = 0; i < 4; ++i) {
        if (!(cut[i] > 0)) continue;
        const float c = cut[i], cy = cutY[i] > 0 ? cutY[i] : c;
        const float length = std::hypot(cy, c);
        const float nx = cy / length, ny = c / length;
        const float d = sx[i] * lx * nx + sy[i] * ly * ny;
        if (d - ((halfX - c) * nx + halfY * ny) > 0.5f) return false;  // beyond the chamfer
    }
    return true;
}

void Check::noteText(const std::shared_ptr<platform::gpu::Texture>& texture, const std::string& text,
                     float baseline) {
    if (!enabled_ || !texture) return;
    std::lock_guard guard(lock_);
    if (texts_.size() > kPruneAbove)
        std::erase_if(texts_, [](const auto& entry) { return entry.second.texture.expired(); });
    texts_[texture.get()] = {texture, text, baseline};
}

void Check::recordSurface(const Surface& surface) {
    if (!enabled_) return;
    std::lock_guard guard(lock_);
    surfaces_.push_back(surface);
}

void Check::recordWord(const std::array<Vec2, 4>& corners, float height,
                       const std::shared_ptr<platform::gpu::Texture>& texture) {
    if (!enabled_) return;
    Word word{corners[0], corners[1], corners[2], corners[3], height, "?", 0.8f};
    std::lock_guard guard(lock_);
    // An address whose texture has gone may belong to another texture now: unknown.
    if (auto found = texts_.find(texture.get());
        found != texts_.end() && texture && found->second.texture.lock() == texture) {
        word.text = found->second.text;
        word.baseline = found->second.baseline;
    }
    words_.push_back(std::move(word));
}

int Check::frameNumber() const {
    std::lock_guard guard(lock_);
    return frame_;
}

std::optional<std::string> Check::check(const std::vector<Surface>& extra) {
    if (!enabled_) return std::nullopt;
    std::vector<Word> words;
    std::vector<Surface> surfaces;
    int frame = 0;
    {
        std::lock_guard guard(lock_);
        words = words_;
        surfaces = surfaces_;
        words_.clear();  // keeps the storage for the next frame
        surfaces_.clear();
        frame = ++frame_;
    }
    surfaces.insert(surfaces.end(), extra.begin(), extra.end());

    std::string entries;
    for (const auto& word : words) {
        int off = 0;
        for (int r = 0; r < 3; ++r) {
            const float h = std::max(0.05f, word.baseline - 0.06f - 0.19f * float(r));
            for (int i = 0; i < 7; ++i) {
                const float along = 0.02f + 0.16f * float(i);
                const Vec2 point = lerp(lerp(word.nw, word.ne, along), lerp(word.sw, word.se, along), h);
                bool on = false;
                for (const auto& surface : surfaces)
                    if (surface.contains(point[0], point[1])) {
                        on = true;
                        break;
                    }
                off += !on;
            }
        }
        if (off == 0) continue;
        if (!entries.empty()) entries += ", ";
        entries += "'" + word.text + "' (" + std::to_string(off) + " of 21 points off any panel)";
    }
    if (entries.empty()) return std::nullopt;
    std::string report = "[LitLayout] FLOATING TEXT frame " + std::to_string(frame) + ": " + entries;
    Log::write(Log::general, report, Log::Level::default_);
    std::fprintf(stderr, "%s\n", report.c_str());
    return report;
}

Check& shared() {
    static Check check(LitEngine::layoutCheckEnabled());
    return check;
}

void check() {
    auto& c = shared();
    if (!c.enabled()) return;
    // The lit panels of the drawing context list themselves apart.
    std::vector<Surface> panels;
    {
        auto& list = litLayoutCheckRecords();
        std::lock_guard guard(list.lock);
        for (const auto& record : list.records) {
            Surface s;
            s.nw = record.corners[0], s.ne = record.corners[1], s.se = record.corners[2], s.sw = record.corners[3];
            s.size = {record.width, record.height};
            panels.push_back(s);
        }
        list.records.clear();
    }
    c.check(panels);
}

}  // namespace LitLayout
