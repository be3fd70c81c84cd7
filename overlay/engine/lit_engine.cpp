#include "overlay/engine/lit_engine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/gpu/device.h"

namespace {

std::mutex& tableLock() {
    static std::mutex lock;
    return lock;
}
std::map<const platform::gpu::Device*, LitPipelineSet>& table() {  // guarded by tableLock()
    static std::map<const platform::gpu::Device*, LitPipelineSet> devices;
    return devices;
}
thread_local std::shared_ptr<const LitPipelineSet> threadSet;

template <typename Pick>
LitEngine::PSO lookup(const platform::gpu::Device& device, Pick pick) {
    if (threadSet) return pick(*threadSet);
    std::lock_guard guard(tableLock());
    auto found = table().find(&device);
    return found == table().end() ? nullptr : pick(found->second);
}

bool envIsOne(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace

namespace LitEngine {

PSO surfacePipeline(const platform::gpu::Device& device) {
    return lookup(device, [](const LitPipelineSet& s) { return s.surface; });
}
PSO glowPipeline(const platform::gpu::Device& device) {
    return lookup(device, [](const LitPipelineSet& s) { return s.glow; });
}
PSO cutoutPipeline(const platform::gpu::Device& device) {
    return lookup(device, [](const LitPipelineSet& s) { return s.cutout; });
}

void installShared(const platform::gpu::Device& device, LitPipelineSet set) {
    std::lock_guard guard(tableLock());
    if (!set.surface && !set.glow && !set.cutout)
        table().erase(&device);
    else
        table()[&device] = std::move(set);
}

void installForThread(std::shared_ptr<const LitPipelineSet> set) { threadSet = std::move(set); }

// The key light: direction (x, y, z, 0), colour and strength, ambient, rim.
const std::array<Row, 4>& keyLightRows() {
    static const std::array<Row, 4> rows{{{-0.35f, -0.62f, 0.70f, 0},
                                          {1.0f, 0.97f, 0.92f, 1.0f},
                                          {0.22f, 0.26f, 0.32f, 0.35f},
                                          {0.55f, 0.70f, 0.95f, 0.45f}}};
    return rows;
}
const std::array<float, 2>& lightOffset() {
    static const std::array<float, 2> offset{-24, -36};
    return offset;
}
const std::array<float, 2>& centreLightConstants() {
    static const std::array<float, 2> constants{900, 0.6f};
    return constants;
}
const Row& restingSweep() {
    static const Row row{0, 0, 300, 0};
    return row;
}
const std::array<Row, 11>& constantRows() {
    static const std::array<Row, 11> rows{{{1, 1, 1, 1},
                                           {0.04f, 0.04f, 0.04f, 1},
                                           {0.5f, 0.5f, 0.5f, 0},
                                           {0.9f, 0.18f, 0.06f, 0},
                                           {1.2f, 0.8f, 0, 0},
                                           {0, 0, 0, 0},
                                           {0, 0, 0, 0},
                                           {0, 0, 0, 0},
                                           {0, 0, 0, 0},
                                           {0, 0, 0, 0},
                                           {0, 0, 0, 0}}};
    return rows;
}

bool layoutCheckEnabled() {
    static const bool enabled = envIsOne("FC_LIT_LAYOUT_CHECK");
    return enabled;
}
bool toothEnabled() {
    static const bool enabled = !envIsOne("FC_LIT_TOOTH_OFF");
    return enabled;
}

}  // namespace LitEngine

LitLayoutCheckList& litLayoutCheckRecords() {
    static LitLayoutCheckList list;
    return list;
}

ProjectiveMap projectiveMap(const std::array<std::array<float, 2>, 4>& p) {
    const double x0 = p[0][0], y0 = p[0][1], x1 = p[1][0], y1 = p[1][1];
    const double x2 = p[2][0], y2 = p[2][1], x3 = p[3][0], y3 = p[3][1];
    const double dx3 = x0 - x1 + x2 - x3, dy3 = y0 - y1 + y2 - y3;
    double a, b, c = x0, d, e, f = y0, g = 0, h = 0;
    ProjectiveMap map;
    if (std::fabs(dx3) < 1e-9 && std::fabs(dy3) < 1e-9) {
        a = x1 - x0, b = x2 - x1, d = y1 - y0, e = y2 - y1;
    } else {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double det = dx1 * dy2 - dx2 * dy1;
        if (std::fabs(det) < 1e-9) {
            map.degenerate = true;
            return map;
        }
        g = (dx3 * dy2 - dx2 * dy3) / det;
        h = (dx1 * dy3 - dx3 * dy1) / det;
        a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, d = y1 - y0 + g * y1, e = y3 - y0 + h * y3;
    }
    if (std::fabs(a * e - b * d) < 1e-6) map.degenerate = true;
    map.rows = {{{float(a), float(b), float(c)}, {float(d), float(e), float(f)}, {float(g), float(h), 1.0f}}};
    return map;
}

std::array<std::array<float, 3>, 3> rotationFromAngles(float a, float b) {
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // Ry(a) · Rx(b), by columns.
    return {{{ca, 0, -sa}, {sa * sb, cb, ca * sb}, {sa * cb, -sb, ca * cb}}};
}
