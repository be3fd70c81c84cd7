#include "overlay/engine/lit_emitters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "overlay/engine/lit_engine.h"
#include "overlay/engine/lit_layout.h"
#include "overlay/graphics/draw.h"
#include "overlay/graphics/text_sprites.h"

namespace LitEngine {

namespace {

using P = std::array<float, 2>;

P add(P a, P b) { return {a[0] + b[0], a[1] + b[1]}; }
P sub(P a, P b) { return {a[0] - b[0], a[1] - b[1]}; }
P mul(P a, float k) { return {a[0] * k, a[1] * k}; }
float cross(P a, P b, P c) { return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]); }

QuadVertex vertex(P p, float u, float v, const Color4& c) { return {p[0], p[1], u, v, c[0], c[1], c[2], c[3]}; }

// TL, TR, BL, TR, BR, BL.
std::vector<QuadVertex> quad(const Corners& p, const std::array<P, 4>& uv, const std::array<Color4, 4>& c) {
    auto at = [&](size_t i) { return vertex(p[i], uv[i][0], uv[i][1], c[i]); };
    return {at(0), at(1), at(3), at(1), at(2), at(3)};
}

void shadowBox(const Draw& d, float x, float y, float w, float h, float radius, float sigma, float grow, float alpha) {
    const std::array<float, 4> shape{w / 2, h / 2, radius, sigma};
    const std::array<float, 2> halfExtent{w / 2 + grow, h / 2 + grow}, offset{0, 0};
    const Corners box{{{x - grow, y - grow}, {x + w + grow, y - grow}, {x + w + grow, y + h + grow},
                       {x - grow, y + h + grow}}};
    const Color4 black{0, 0, 0, alpha};
    d.enc->setFragmentBytes(halfExtent.data(), sizeof halfExtent, 1);
    d.enc->setFragmentBytes(offset.data(), sizeof offset, 2);
    d.emit(d.shadow, quad(box, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {black, black, black, black}), nullptr,
           shape.data(), sizeof shape);
}

template <size_t N>
void copyInto(SurfaceBlock& b, size_t at, const std::array<float, N>& values) {
    std::copy(values.begin(), values.end(), b.values.begin() + std::ptrdiff_t(at));
}

}  // namespace

void panelShadows(float a, float b, float h, float g, float l, const Draw& d) {
    if (l <= 0.01f || b - a <= 2 || !d.enc || !d.shadow || d.shadow == d.solid) return;
    const auto light = frameLighting().sceneLight.vectors[0];
    const float lx = light[0], ly = light[1], lz = light[2] > 0.2f ? light[2] : 0.2f;
    const float s = d.s;
    if (0.74f * l > 0.005f) {
        const P tl = d.toSurface(a - 0.1f * g * lx / lz, h - 0.42f * g - 0.22f * g * ly / lz);
        const float w = (b - a) * s, hh = 0.76f * g * s;
        const float sigma = std::max(0.5f, 0.2f * g * s);
        shadowBox(d, tl[0], tl[1], w, hh, std::max(0.0f, std::min({10 * s, w / 2, hh / 2})), sigma,
                  10 * s + 3 * (0.2f * g * s), 0.74f * l);
    }
    if (0.68f * l > 0.005f) {
        const P tl = d.toSurface(a + 18, h - 0.08f * g);
        const float w = std::max(1.0f, b - a - 36) * s, hh = 0.34f * g * s;
        const float sigma = std::max(0.5f, 0.055f * g * s);
        shadowBox(d, tl[0], tl[1], w, hh, std::max(0.0f, std::min({6 * s, w / 2, hh / 2})), sigma,
                  6 * s + 3 * (0.055f * g * s), 0.68f * l);
    }
}

std::optional<SurfaceDraw> surfaceDraw(const Corners& c, float width, float height, float opacity, float yaw,
                                       float pitch, float slant, const std::array<float, 4>& cut,
                                       const std::array<float, 4>& cutY, const LitMaterial& material,
                                       const SpotPreset& first, const Flare& second, const Draw& d) {
    if (opacity <= 0.004f || width <= 0.5f || height <= 0.5f) return std::nullopt;
    const float area2 = std::fabs(cross(c[0], c[1], c[3])) + std::fabs(cross(c[1], c[2], c[3]));
    if (area2 <= 4) return std::nullopt;
    const bool counted = material[8] >= 0.4f && opacity >= 0.6f;
    const P centre{(c[0][0] + c[1][0] + c[2][0] + c[3][0]) / 4, (c[0][1] + c[1][1] + c[2][1] + c[3][1]) / 4};
    if (counted) {
        LitLayout::Surface surface;
        surface.nw = c[0], surface.ne = c[1], surface.se = c[2], surface.sw = c[3];
        surface.size = {width, height};
        surface.cut = cut, surface.cutY = cutY, surface.slant = slant;
        LitLayout::recordSurface(surface);
    }
    const QuadMap map = quadMap(c, centre);
    if (map.degenerate) return std::nullopt;

    const FrameLighting lighting = frameLighting();
    SurfaceDraw out;
    SurfaceBlock& b = out.block;
    for (size_t r = 0; r < 3; ++r)
        for (size_t k = 0; k < 3; ++k) b.values[SurfaceBlock::inverseMap + r * 3 + k] = float(map.rows[r][k]);
    copyInto(b, SurfaceBlock::centre, std::array<float, 5>{centre[0], centre[1], width, height, opacity});
    const auto rotation = orientation(yaw, pitch);
    for (size_t col = 0; col < 3; ++col) copyInto(b, SurfaceBlock::orientation + col * 3, rotation[col]);
    copyInto(b, SurfaceBlock::material, material.values);
    copyInto(b, SurfaceBlock::firstRecord, first);
    std::array<float, 12> flare{};
    std::memcpy(flare.data(), &second, sizeof second);
    copyInto(b, SurfaceBlock::secondRecord, flare);
    copyInto(b, SurfaceBlock::frameCentre,
             std::array<float, 3>{d.o[0] + d.s * 960, d.o[1] + d.s * 540, d.s * lighting.sceneLight.final});
    std::array<float, 41> light{};
    std::memcpy(light.data(), &lighting.sceneLight, sizeof lighting.sceneLight);
    copyInto(b, SurfaceBlock::sceneLight, light);
    copyInto(b, SurfaceBlock::tint, lighting.tint);
    b.values[SurfaceBlock::tooth] = material[39] > 0 ? toothAmplitude() : 0;

    // Grow the quad so the program has room for halos and bevels past the edge.
    const float m = height / 2 * std::fabs(slant) + (material[32] > 0 ? 80.0f : material[24] > 0 ? 22.0f : 0.0f) +
                    std::hypot(flare[6], flare[7]) / 4;
    const float grow = m * d.s + 3;
    for (size_t i = 0; i < 4; ++i) {
        auto away = [&](P from) {
            const P e = sub(c[i], from);
            const float length = std::max(std::hypot(e[0], e[1]), 0.001f);
            return mul(e, 1 / length);
        };
        out.grown[i] = add(c[i], mul(add(away(c[(i + 3) % 4]), away(c[(i + 1) % 4])), grow));
    }
    return out;
}

void drawSurface(const Corners& corners, float width, float height, float opacity, float yaw, float pitch,
                 float slant, const std::array<float, 4>& cut, const std::array<float, 4>& cutY,
                 const LitMaterial& material, const SpotPreset& first, const Flare& second, const Draw& d) {
    if (!d.enc || opacity <= 0.004f || width <= 0.5f || height <= 0.5f) return;
    auto pipeline = surfacePipeline(d.enc->device());
    if (!pipeline) return;
    auto drawn = surfaceDraw(corners, width, height, opacity, yaw, pitch, slant, cut, cutY, material, first, second, d);
    if (!drawn) return;
    const Color4 white{1, 1, 1, 1};
    d.emit(pipeline, quad(drawn->grown, {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}, {white, white, white, white}), nullptr,
           drawn->block.values.data(), sizeof drawn->block);
}

std::optional<TextRenderer::CachedGlyph> typeGlyph(const std::string& text, float size, float letterSpacing,
                                                   const Draw& d) {
    if (!d.text || text.empty()) return std::nullopt;
    TextRenderer::Key key;
    key.text = text;
    key.fontSize = size;
    if (auto title = titleFontOverride(text, size)) {
        key.fontFamily = title->first;
        key.fontSize = title->second;
    }
    key.color = 0xFFFFFFFF;
    key.bold = true;
    key.letterSpacing = letterSpacing;
    auto glyph = d.text->texture(key, true, true);
    if (glyph && glyph->texture)
        LitLayout::noteText(glyph->texture, text,
                            float(glyph->baselineOffsetFromTop / std::max(1.0, glyph->height)));
    return glyph;
}

std::vector<GlowPoint> mergedGlowPoints(const std::vector<GlowPoint>& points) {
    std::vector<GlowPoint> kept;
    for (const auto& p : points) {
        if (!kept.empty()) {
            const P d = sub(p.position, kept.back().position);
            if (std::hypot(d[0], d[1]) < 0.25f) {
                kept.back().color = p.color;
                continue;
            }
        }
        kept.push_back(p);
    }
    return kept;
}

bool drawGlowLine(const std::vector<GlowPoint>& points, float w, float opacity, const Draw& d) {
    if (!d.enc) return false;
    auto pipeline = glowPipeline(d.enc->device());
    if (!pipeline) return false;
    if (opacity <= 0.004f || w <= 0.05f || points.size() < 2) return true;
    const auto kept = mergedGlowPoints(points);
    if (kept.size() < 2) return true;
    const float k = std::min(opacity, 1.0f);
    std::vector<QuadVertex> v;
    for (const auto& [half, strength] : {std::pair{4.5f * w * d.s, 0.5f * k}, std::pair{1.15f * w * d.s, 6 * k}}) {
        auto colour = [&](const GlowPoint& p) { return Color4{p.color[0], p.color[1], p.color[2], strength}; };
        auto unit = [](P from, P to) {
            const P e = sub(to, from);
            const float length = std::max(std::hypot(e[0], e[1]), 1e-6f);
            return mul(e, 1 / length);
        };
        auto band = [&](P a, P b, P dir, const Color4& ca, const Color4& cb, float ua, float ub) {
            const P n = mul(P{-dir[1], dir[0]}, half);
            const Corners q{add(a, mul(n, -1)), add(b, mul(n, -1)), add(b, n), add(a, n)};
            const auto vs = quad(q, {{{ua, -1}, {ub, -1}, {ub, 1}, {ua, 1}}}, {ca, cb, cb, ca});
            v.insert(v.end(), vs.begin(), vs.end());
        };
        const P d0 = unit(kept[0].position, kept[1].position);
        band(sub(kept[0].position, mul(d0, half)), kept[0].position, d0, colour(kept[0]), colour(kept[0]), -1, 0);
        for (size_t i = 0; i + 1 < kept.size(); ++i)
            band(kept[i].position, kept[i + 1].position, unit(kept[i].position, kept[i + 1].position),
                 colour(kept[i]), colour(kept[i + 1]), 0, 0);
        const size_t n = kept.size();
        const P dn = unit(kept[n - 2].position, kept[n - 1].position);
        band(kept[n - 1].position, add(kept[n - 1].position, mul(dn, half)), dn, colour(kept[n - 1]),
             colour(kept[n - 1]), 0, 1);
    }
    constexpr size_t kChunk = 384;
    for (size_t at = 0; at < v.size(); at += kChunk)
        d.emit(pipeline, std::vector<QuadVertex>(v.begin() + std::ptrdiff_t(at),
                                                 v.begin() + std::ptrdiff_t(std::min(v.size(), at + kChunk))));
    return true;
}

CutoutBlock cutoutBlock(float opacity, float size, float clip, const CutoutShading& s) {
    CutoutBlock b{};
    b[0] = 3 / size, b[1] = 3 / size, b[2] = 26 / size, b[3] = 26 / size;
    b[4] = s.values[0], b[5] = s.values[1], b[6] = s.values[2], b[7] = std::clamp(clip, 0.0f, 1.0f);
    float outline = 0;
    for (float o : s.outline)
        if (std::fabs(o) > std::fabs(outline)) outline = o;
    b[8] = opacity, b[9] = 0.16f, b[10] = 0.22f, b[11] = (outline - s.outlineWidth / 2) / size;
    const FrameLighting lighting = frameLighting();
    const auto& light = lighting.sceneLight.vectors[0];
    b[12] = light[0], b[13] = light[1], b[14] = -0.5f * s.depth / size, b[15] = light[3];
    b[16] = lighting.whiteBalance[0], b[17] = lighting.whiteBalance[1], b[18] = lighting.whiteBalance[2];
    b[19] = std::min(1.6f, smallSoft() * std::max(0.0f, std::log2(400 / size)));
    return b;
}

bool drawCutout(const std::shared_ptr<platform::gpu::Texture>& portrait, const Corners& c, float C, float size,
                float clip, float k, const CutoutShading& shading, const Draw& d) {
    if (!d.enc) return false;
    auto pipeline = cutoutPipeline(d.enc->device());
    if (!pipeline) return false;
    if (!(k > 0.004f) || !(size > 4) || !(C > 0.01f) || !portrait) return true;
    const CutoutBlock block = cutoutBlock(C, size, clip, shading);
    // Room for the rim: sideways on all corners, upwards on the top ones only,
    // so the figure's feet stay on their line.
    const P e01 = sub(c[1], c[0]), e03 = sub(c[3], c[0]);
    const float up = 0.14f * C / std::max(0.05f, C);
    const P side = mul(e01, 0.14f), rise = mul(e03, up);
    const Corners grown{sub(sub(c[0], side), rise), sub(add(c[1], side), rise), add(c[2], side), sub(c[3], side)};
    const Color4 colour{k, k, k, k};
    d.enc->setFragmentTexture(portrait, 1);
    d.emit(pipeline, quad(grown, {{{-0.14f, -up}, {1.14f, -up}, {1.14f, 1}, {-0.14f, 1}}}, {colour, colour, colour, colour}),
           portrait, block.data(), sizeof block);
    return true;
}

void drawFigure(const std::shared_ptr<platform::gpu::Texture>& texture, const std::array<float, 4>& uv,
                const Corners& c, float width, float height, float yaw, float pitch, float v, float E,
                const Draw& d) {
    if (!d.enc || E <= 0.004f || !(width > 1 && height > 1)) return;
    const P L = mul(sub(c[1], c[0]), 1 / std::max(1.0f, width));
    const P M = mul(sub(c[3], c[0]), 1 / std::max(1.0f, height));
    const auto light = frameLighting().sceneLight.vectors[0];
    const float lx = light[0], ly = light[1];
    for (const auto& [along, down, alpha] : {std::tuple{9.8f, 11.2f, 0.14f}, std::tuple{4.9f, 5.6f, 0.24f}}) {
        const P shift = add(mul(L, -along * lx), mul(M, -down * ly));
        const Corners moved{add(c[0], shift), add(c[1], shift), add(c[2], shift), add(c[3], shift)};
        const Color4 black{0, 0, 0, alpha * E};
        d.emit(d.solid, quad(moved, {}, {black, black, black, black}));
    }
    const float lit = E * v;
    const bool surface = lit > 0.004f && surfacePipeline(d.enc->device());
    if (surface) {
        const P gl = mul(L, 1.2f), gm = mul(M, 1.2f);
        const Corners backing{sub(sub(c[0], gl), gm), sub(add(c[1], gl), gm), add(add(c[2], gl), gm),
                              add(sub(c[3], gl), gm)};
        drawSurface(backing, width + 2.4f, height + 2.4f, lit, yaw, pitch, 0, {}, {}, neutralMaterial(), spotPreset(),
                    restingFlare(), d);
    }
    if (texture) {
        const Color4 shade{lit, lit, lit, E};
        d.emit(d.textured,
               quad(c, {{{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}}}, {shade, shade, shade, shade}),
               texture);
    }
    if (surface && width > 0.5f && height > 0.5f)
        drawSurface(c, width, height, lit, yaw, pitch, 0, {}, {}, neutralMaterial(), spotPreset(), restingFlare(), d);
}

}  // namespace LitEngine
