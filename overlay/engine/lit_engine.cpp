#include "overlay/engine/lit_engine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <map>

#include "overlay/engine/lit_math.h"
#include "overlay/engine/overlay_encoder.h"
#include "overlay/graphics/draw.h"
#include "overlay/moments/room_light_list.h"
#include "platform/gpu/device.h"

namespace {

using RPS = platform::gpu::RenderPipelineState;

std::mutex& tableLock() {
    static std::mutex lock;
    return lock;
}
std::map<const platform::gpu::Device*, LitPipelineSet>& table() {  // guarded by tableLock()
    static std::map<const platform::gpu::Device*, LitPipelineSet> devices;
    return devices;
}
struct EmitTwin {
    std::weak_ptr<RPS> lit;
    LitEngine::PSO twin;
};
std::map<const RPS*, EmitTwin>& twins() {  // guarded by tableLock()
    static std::map<const RPS*, EmitTwin> registry;
    return registry;
}
thread_local std::shared_ptr<const LitPipelineSet> threadSet;

// The thread's own pipeline of a role when it has one, else the shared table's.
template <typename Pick>
LitEngine::PSO lookup(const platform::gpu::Device& device, Pick pick) {
    if (threadSet)
        if (auto own = pick(*threadSet)) return own;
    std::lock_guard guard(tableLock());
    auto found = table().find(&device);
    return found == table().end() ? nullptr : pick(found->second);
}

bool holds(const LitPipelineSet& set, const RPS* pipeline) {
    for (const auto* p : {&set.surface, &set.glow, &set.cutout, &set.type, &set.depth})
        if (*p && p->get() == pipeline) return true;
    return false;
}

bool envIsOne(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

std::mutex& lightingLock() {
    static std::mutex lock;
    return lock;
}
LitEngine::FrameLighting& lighting() {  // guarded by lightingLock()
    static LitEngine::FrameLighting value;
    return value;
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
PSO typePipeline(const platform::gpu::Device& device) {
    return lookup(device, [](const LitPipelineSet& s) { return s.type; });
}
PSO depthPipeline(const platform::gpu::Device& device) {
    return lookup(device, [](const LitPipelineSet& s) { return s.depth; });
}

bool isLitPipeline(const RPS* pipeline, const platform::gpu::Device& device) {
    if (!pipeline) return false;
    if (threadSet && holds(*threadSet, pipeline)) return true;
    std::lock_guard guard(tableLock());
    auto found = table().find(&device);
    return found != table().end() && holds(found->second, pipeline);
}

void installShared(const platform::gpu::Device& device, LitPipelineSet set) {
    std::lock_guard guard(tableLock());
    if (!set.surface && !set.glow && !set.cutout && !set.type && !set.depth)
        table().erase(&device);
    else
        table()[&device] = std::move(set);
}

void installForThread(std::shared_ptr<const LitPipelineSet> set) { threadSet = std::move(set); }

void registerEmitTwin(const PSO& lit, PSO twin) {
    if (!lit) return;
    std::lock_guard guard(tableLock());
    twins()[lit.get()] = {lit, std::move(twin)};
}

PSO emitTwin(const RPS* lit) {
    std::lock_guard guard(tableLock());
    auto found = twins().find(lit);
    if (found == twins().end()) return nullptr;
    if (found->second.lit.lock().get() == lit) return found->second.twin;
    twins().erase(found);  // the lit pipeline has gone (or its address was reused)
    return nullptr;
}

std::vector<LightRect> lightRects(const std::vector<OverlayDraw>& draws, const platform::gpu::Device& device,
                                  double width, double height) {
    constexpr int kColumns = 96, kRows = 54;
    std::array<std::array<bool, kColumns>, kRows> grid{};
    bool any = false;
    if (!(width > 0) || !(height > 0)) return {};
    for (const auto& draw : draws) {
        if (!isLitPipeline(draw.pipeline.get(), device)) continue;
        if (!draw.bounds) return {{0, 0, 1, 1}};
        const auto& b = *draw.bounds;
        const double minX = std::max(b.x, 0.0), minY = std::max(b.y, 0.0);
        const double maxX = std::min(b.x + b.width, width), maxY = std::min(b.y + b.height, height);
        if (!(maxX > minX) || !(maxY > minY)) continue;
        const int x0 = std::max(0, int(minX / width * kColumns));
        const int x1 = std::min(kColumns - 1, int(maxX / width * kColumns));
        const int y0Raw = int(minY / height * kRows);
        const int y0 = std::max(0, y0Raw);
        int y1 = int(maxY / height * kRows);
        if (y1 >= kRows - 1) {
            if (y0Raw > kRows - 1) continue;
            y1 = kRows - 1;
        } else if (y1 < y0) {
            continue;
        }
        if (x1 < x0) continue;
        for (int r = y0; r <= y1; ++r)
            for (int c = x0; c <= x1; ++c) grid[size_t(r)][size_t(c)] = true;
        any = true;
    }
    std::vector<LightRect> rects;
    if (!any) return rects;
    for (int r = 0; r < kRows; ++r)
        for (int k = 0; k < kColumns;) {
            if (!grid[size_t(r)][size_t(k)]) {
                ++k;
                continue;
            }
            int e = k;
            while (e < kColumns && grid[size_t(r)][size_t(e)]) ++e;
            rects.push_back({float(k) / kColumns, float(r) / kRows, float(e) / kColumns, float(r + 1) / kRows});
            k = e;
        }
    return rects;
}

const SceneLight& sceneLightDefault() {
    static const SceneLight rig{{{{-0.4f, -0.62f, 0.68f, 0.55f},
                                  {-0.1f, -0.78f, 0.62f, 5.0f},
                                  {0.8f, 0.2f, 0.07f, 0},
                                  {-0.918f, -0.139f, 0.371f, 8.0f},
                                  {0.034f, 0.62f, 0.024f, 0.42f},
                                  {0.04f, -0.34f, 0.94f, 1.25f},
                                  {0.62f, 0.26f, 0.2f, 0},
                                  {0.0f, -0.6f, -0.8f, 3.0f},
                                  {0.95f, 0.36f, 0.14f, 0},
                                  {0.2f, 0.025f, 0.46f, 0}}},
                                2100.0f};
    return rig;
}

FrameLighting frameLighting() {
    std::lock_guard guard(lightingLock());
    return lighting();
}

void setFrameLighting(const FrameLighting& value) {
    std::lock_guard guard(lightingLock());
    lighting() = value;
}

void updateFrameLighting(const std::array<float, 3>& probeColor, bool probeValid, float warmth, bool swingEnabled,
                         float swingOffset) {
    const auto gains = whiteBalanceGains(warmth);
    const auto light = swingLight(swingEnabled, swingOffset);
    std::lock_guard guard(lightingLock());
    auto& l = lighting();
    l.tint = probeValid ? std::array<float, 4>{probeColor[0], probeColor[1], probeColor[2], 1}
                        : std::array<float, 4>{1, 1, 1, 0};
    l.whiteBalance = gains;
    l.sceneLight.vectors[0] = light;
}

float smallSoftFrom(const char* value) {
    constexpr float fallback = 0.65f;
    if (!value || !*value || std::isspace(static_cast<unsigned char>(*value))) return fallback;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (!cLocale) return fallback;
    char* end = nullptr;
    const float parsed = strtof_l(value, &end, cLocale);
    if (end == value || *end != '\0') return fallback;
    return parsed;
}

float toothAmplitude() { return toothEnabled() ? 10.0f : 0.0f; }

float smallSoft() {
    static const float value = smallSoftFrom(std::getenv("FC_LIT_SMALL_SOFT"));
    return value;
}

void addRoomLight(float centerX, float centerY, float width, float height, const std::array<float, 3>& color,
                  float intensity, double frameTime, const Draw& draw) {
    if (overlay::moments::roomLightOff() || intensity <= 0.003f) return;
    if (!(draw.size[0] > 0) || !(draw.size[1] > 0)) return;
    auto& list = overlay::moments::roomLightList();
    std::lock_guard guard(list.lock);
    if (list.frameTime != frameTime) {
        list.lights.clear();
        list.frameTime = frameTime;
    }
    if (list.lights.size() >= overlay::moments::RoomLightList::kMaxLights) return;
    const float s = draw.s;
    list.lights.push_back({(centerX * s + draw.o[0]) / draw.size[0], (centerY * s + draw.o[1]) / draw.size[1],
                           std::max(0.0001f, width * s / draw.size[0]), std::max(0.0001f, height * s / draw.size[1]),
                           0.8f * color[0] + 0.2f, 0.8f * color[1] + 0.2f, 0.8f * color[2] + 0.2f, intensity});
}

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
