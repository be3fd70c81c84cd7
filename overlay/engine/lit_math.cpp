#include "overlay/engine/lit_math.h"

#include <algorithm>
#include <cmath>

#include "overlay/engine/lit_engine.h"
#include "overlay/graphics/draw.h"

namespace LitEngine {

namespace {

void put(LitMaterial& m, size_t at, std::initializer_list<float> values) {
    for (float v : values) m.values[at++] = v;
}

}  // namespace

LitMaterial material(const std::array<float, 3>& c) {
    LitMaterial m;
    put(m, 0, {0.072f + 0.022f * c[0], 0.078f + 0.022f * c[1], 0.094f + 0.022f * c[2], 0});
    put(m, 4, {0.058f, 0.062f, 0.074f, 0});
    put(m, 8, {0.95f, 0.07f});
    put(m, 12, {0.022f, 0.022f, 0.022f, 0});
    put(m, 16, {1.0f, 1.0f});
    put(m, 20, {c[0], c[1], c[2], 0});
    put(m, 24, {0.85f, 1.6f});
    put(m, 28, {1, 1, 1, 0});
    put(m, 32, {0, 1.6f, 34, 4});
    put(m, 36, {0.6f, 0.22f, 14, 0.85f});
    m.values[40] = 0;
    return m;
}

LitMaterial materialScaled(const std::array<float, 3>& c, float k) {
    LitMaterial m = material(c);
    for (size_t i = 0; i < 3; ++i) m.values[i] *= k;
    put(m, 4, {0.058f * k, 0.062f * k, 0.074f * k});
    put(m, 8, {0.97f, 0.07f});
    put(m, 24, {0.45f, 1.6f});
    put(m, 36, {0.6f, 0.22f, 0, 0.85f});
    return m;
}

LitMaterial materialWithEmission(const LitMaterial& base, const std::array<float, 3>& color, float amount) {
    LitMaterial m = base;
    put(m, 28, {color[0], color[1], color[2], 0});
    m.values[32] = amount;
    return m;
}

const LitMaterial& neutralMaterial() {
    static const LitMaterial m = [] {
        LitMaterial n;
        n.values[9] = 1.0f;
        put(n, 20, {1, 1, 1});
        n.values[25] = 1.6f;
        put(n, 28, {1, 1, 1});
        put(n, 32, {0, 1.6f, 34, 0.01f});
        n.values[36] = 0.6f;
        return n;
    }();
    return m;
}

const SpotPreset& spotPreset() {
    static const SpotPreset spot{0.5f, 0.5f, 60, 300, 1, 1, 1, 0, 0};
    return spot;
}

const Flare& restingFlare() {
    static const Flare resting{0, 0, 300, 0, {}, {0.95f, 0.97f, 1.0f, 0}};
    return resting;
}

const LightPreset& lightPresetCool() {
    static const LightPreset p{{{{0.97f, 0.98f, 1.0f, 0}, {0.45f, 0.22f, 2.2f, 0.9f}, {0.35f, 0.35f, 0.42f, 0.5f}}}, 0};
    return p;
}
const LightPreset& lightPresetAmber() {
    static const LightPreset p{{{{1.0f, 0.69f, 0.16f, 0}, {0.2f, 1.6f, 4.5f, 1.5f}, {0.6f, 0.9f, 0.26f, 0.42f}}}, 0};
    return p;
}
const LightPreset& lightPresetSilver() {
    static const LightPreset p{{{{0.9f, 0.93f, 0.97f, 0}, {0.14f, 1.6f, 4.5f, 1.5f}, {0.6f, 1.25f, 0.2f, 0.34f}}}, 0};
    return p;
}
const LightPreset& lightPresetWhite() {
    static const LightPreset p{{{{1.0f, 1.0f, 1.0f, 0}, {0.6f, 0.05f, 3.0f, 0.6f}, {0.5f, 0.2f, 0.9f, 0.05f}}}, 0};
    return p;
}

Flare flare(float t, float b, float c, const Color4& color) {
    const float k = std::min(b / 900, 1.0f);
    const float e0 = 0.1f + 0.03f * k, e1 = 0.27f + 0.13f * k;
    float f = (t - e0) / e1;
    if (t < 0 || f >= 1) return restingFlare();
    f = std::max(f, 0.0f);  // before the window: at its start
    Flare out;
    out.intensity = std::pow(1 - f, 1.6f);
    out.baseRadius = std::max(b, 300.0f);
    out.radius = (b + out.baseRadius) * (1 - 0.85f * f);
    out.parameter = c;
    out.color = {0.89f + 0.03f * color[0], 0.9f + 0.03f * color[1], 0.91f + 0.02f * color[2], 0};
    return out;
}

GlowRecord flash(GlowRecord record, float t, float s) {
    if (t >= 0 && t < 0.27f)
        record.strength = std::max(record.strength, s * std::exp(-t / 0.07f) * (1 - t / 0.27f));
    return record;
}

GlowRecord withReach(GlowRecord record, float width) {
    record.reach = std::clamp(std::fabs(width) / 2, 0.0f, 260.0f);
    return record;
}

std::array<float, 3> whiteBalanceGains(float x) {
    if (!(x > 0)) return {1, 1, 1};
    const float warm = std::max(x / 1.6f, 0.7f);
    const float a = std::sqrt(std::pow(std::min(warm, 1.15f), 0.8f));
    const float c = 0.2126f * a + 0.7152f + 0.0722f / a;
    return {a / c, 1 / c, (1 / a) / c};
}

Color4 swingLight(bool enabled, float v) {
    const auto& rest = sceneLightDefault().vectors[0];
    if (!enabled) return rest;
    const float x = 0.45f * std::clamp(v / 0.18f, -1.0f, 1.0f), y = -0.62f, z = 0.68f;
    const float len2 = x * x + y * y + z * z;
    float r = 1 / std::sqrt(len2);
    r = r * (1.5f - 0.5f * len2 * r * r);  // one Newton step
    return {x * r, y * r, z * r, 0.55f};
}

Color4 scaleColor(const Color4& c, float k) { return {c[0] * k, c[1] * k, c[2] * k, 0}; }

QuadMap quadMap(const std::array<std::array<float, 2>, 4>& corners, const std::array<float, 2>& centre) {
    std::array<double, 4> x{}, y{};
    for (size_t i = 0; i < 4; ++i) x[i] = double(corners[i][0]) - centre[0], y[i] = double(corners[i][1]) - centre[1];
    // Forward map of the unit square: (0,0) → TL, (1,0) → TR, (1,1) → BR, (0,1) → BL.
    const double dx3 = x[0] - x[1] + x[2] - x[3], dy3 = y[0] - y[1] + y[2] - y[3];
    const double dx1 = x[1] - x[2], dx2 = x[3] - x[2], dy1 = y[1] - y[2], dy2 = y[3] - y[2];
    const double den = dx1 * dy2 - dx2 * dy1;
    QuadMap map;
    double g = 0, h = 0;
    if (dx3 != 0 || dy3 != 0) {
        if (std::fabs(den) <= 1e-12) {
            map.degenerate = true;
            return map;
        }
        g = (dx3 * dy2 - dx2 * dy3) / den;
        h = (dx1 * dy3 - dx3 * dy1) / den;
    }
    const double a = x[1] - x[0] + g * x[1], b = x[3] - x[0] + h * x[3], c = x[0];
    const double d = y[1] - y[0] + g * y[1], e = y[3] - y[0] + h * y[3], f = y[0];
    const double det = a * (e - f * h) - b * (d - f * g) + c * (d * h - e * g);
    if (std::fabs(det) <= 1e-6) {
        map.degenerate = true;
        return map;
    }
    // The adjugate is the inverse up to scale.
    std::array<std::array<double, 3>, 3> inv{{{e - f * h, c * h - b, b * f - c * e},
                                              {f * g - d, a - c * g, c * d - a * f},
                                              {d * h - e * g, b * g - a * h, a * e - b * d}}};
    double largest = 0;
    for (const auto& row : inv)
        for (double v : row) largest = std::max(largest, std::fabs(v));
    const double scale = (inv[2][2] >= 0 ? 1.0 : -1.0) / std::max(1e-12, largest);
    for (auto& row : inv)
        for (double& v : row) v *= scale;
    const double invDet = inv[0][0] * (inv[1][1] * inv[2][2] - inv[1][2] * inv[2][1]) -
                          inv[0][1] * (inv[1][0] * inv[2][2] - inv[1][2] * inv[2][0]) +
                          inv[0][2] * (inv[1][0] * inv[2][1] - inv[1][1] * inv[2][0]);
    if (std::fabs(invDet) <= 1e-9) {
        map.degenerate = true;
        return map;
    }
    map.rows = inv;
    return map;
}

std::array<std::array<float, 3>, 3> orientation(float yaw, float pitch) { return rotationFromAngles(yaw, pitch); }

}  // namespace LitEngine
