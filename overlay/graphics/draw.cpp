#include "overlay/graphics/draw.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "overlay/animator/player_cutout_cache.h"
#include "overlay/engine/avatar_cache.h"
#include "overlay/engine/lit_engine.h"
#include "overlay/engine/overlay_colors.h"
#include "platform/gpu/resources.h"

namespace {

constexpr float kPi = 3.1415925f;
const OverlayColor kNavy{0.12f, 0.21f, 0.33f, 1};
const OverlayColor kSportsGold{0.949020f, 0.756863f, 0.305882f, 1};

bool sameRGB(const OverlayColor& a, const OverlayColor& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
OverlayColor times(OverlayColor c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
OverlayColor withAlpha(OverlayColor c, float a) { return {c.r, c.g, c.b, a}; }
std::array<float, 4> lanes(const OverlayColor& c) { return {c.r, c.g, c.b, c.a}; }

QuadVertex vertex(Point2 p, float u, float v, const OverlayColor& c) { return {p[0], p[1], u, v, c.r, c.g, c.b, c.a}; }

// Two triangles (TL, TR, BL) and (TR, BR, BL).
std::vector<QuadVertex> quadVertices(const std::array<Point2, 4>& p, const std::array<Point2, 4>& uv,
                                     const std::array<OverlayColor, 4>& c) {
    auto at = [&](int i) { return vertex(p[size_t(i)], uv[size_t(i)][0], uv[size_t(i)][1], c[size_t(i)]); };
    return {at(0), at(1), at(3), at(1), at(2), at(3)};
}

float cross(Point2 a, Point2 b, Point2 c) { return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]); }

std::string trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

// The first character (one UTF-8 sequence) of a text, ASCII upper-cased.
std::string initialOf(const std::string& name) {
    const std::string t = trimmed(name);
    if (t.empty()) return {};
    const auto lead = static_cast<unsigned char>(t[0]);
    const size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::string first = t.substr(0, std::min(len, t.size()));
    if (len == 1) first[0] = char(std::toupper(lead));
    return first;
}

}  // namespace

float Draw::designScale(float width, float height) { return height > width ? width / 1080.0f : width / 1920.0f; }

OverlayColor Draw::sportsColor(OverlayColor c) const {
    if (!sportsFinish) return c;
    const auto& sheet = SkinTheme::current().sheet;
    struct Row {
        const OverlayColor& house;
        OverlayColor sports;
    };
    const OverlayColor halfGold{0.474510f, 0.378431f, 0.152941f, 1};
    const Row rows[] = {
        {OverlayColors::winGreen80, {0.10f, 0.62f, 0.34f, 1}},
        {OverlayColors::darkWinGreen, {0.03f, 0.34f, 0.19f, 1}},
        {OverlayColors::lossRed86, {0.78f, 0.16f, 0.22f, 1}},
        {OverlayColors::darkLossRed, {0.42f, 0.06f, 0.12f, 1}},
        {sheet.metalDarkTop, kNavy},
        {sheet.metalDarkBottom, kNavy},
        {sheet.goldBright, kSportsGold},
        {sheet.goldDark, halfGold},
    };
    for (const auto& row : rows)
        if (sameRGB(c, row.house)) return withAlpha(row.sports, c.a);
    return c;
}

void Draw::emit(const PSO& pipeline, const std::vector<QuadVertex>& vertices,
                const std::shared_ptr<platform::gpu::Texture>& texture, const void* fragmentBytes,
                size_t fragmentLength) const {
    if (!enc || !pipeline || vertices.empty()) return;
    enc->setRenderPipelineState(pipeline);
    enc->setVertexBytes(vertices.data(), vertices.size() * sizeof(QuadVertex), 0);
    enc->setVertexBytes(size.data(), sizeof size, 1);
    if (fragmentBytes) enc->setFragmentBytes(fragmentBytes, fragmentLength, 0);
    if (texture) enc->setFragmentTexture(texture, 0);
    enc->drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, uint32_t(vertices.size()));
}

void Draw::fillDisc(float cx, float cy, float radius, OverlayColor color) const {
    const float r = radius * s;
    if (r <= 0) return;
    const Point2 c = toSurface(cx, cy);
    std::vector<QuadVertex> v;
    v.reserve(72);
    for (int i = 0; i < 24; ++i) {
        const float a0 = float(i) / 24 * 2 * kPi, a1 = float(i + 1) / 24 * 2 * kPi;
        v.push_back(vertex(c, 0, 0, color));
        v.push_back(vertex({c[0] + r * std::cos(a0), c[1] + r * std::sin(a0)}, 0, 0, color));
        v.push_back(vertex({c[0] + r * std::cos(a1), c[1] + r * std::sin(a1)}, 0, 0, color));
    }
    emit(solid, v);
}

void Draw::glow(float cx, float cy, float radius, OverlayColor color, float opacity) const {
    if (opacity <= 0.005f) return;
    const OverlayColor c = sportsColor(color);
    if (!sportsFinish) {
        for (int m = 10; m >= 1; --m) fillDisc(cx, cy, float(m) * radius / 10, times(c, opacity * 0.11f));
        return;
    }
    radius *= 1.3f;
    opacity *= 0.95f;
    if (enc) {
        if (auto pipeline = LitEngine::glowPipeline(enc->device())) {
            if (opacity <= 0.004f || radius <= 0.5f) return;
            const float h = radius * s;
            const Point2 p = toSurface(cx, cy);
            const OverlayColor straight = withAlpha(c, std::min(opacity, 1.0f));
            emit(pipeline, quadVertices({{{p[0] - h, p[1] - h}, {p[0] + h, p[1] - h}, {p[0] + h, p[1] + h},
                                          {p[0] - h, p[1] + h}}},
                                        {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}, {straight, straight, straight, straight}));
            return;
        }
    }
    const OverlayColor fill = withAlpha(c, std::min(opacity, 1.0f));
    styledPlate(cx, cy, 2, 2, 0, fill, fill, 1, {0, 0, 0, 0}, 0, fill, radius, 0, 0);
}

PlateStyle Draw::plateStyle(float width, float height, float lean, OverlayColor fillTop, OverlayColor fillBottom,
                            float cornerRadius, OverlayColor strokeColor, float strokeWidth, OverlayColor glowColor,
                            float glowRadius, float bevel, float gloss, const PlateExtras& x) const {
    const float hx = (std::fabs(lean) + width) / 2 * s, hy = height / 2 * s;
    const float gr = glowColor.a > 0.004f ? glowRadius * s : 0;
    float sweepCentre = -1e9f, sweepHalf = 0;
    if (x.sweepPhase && *x.sweepPhase > 0 && *x.sweepPhase < 1) {
        sweepHalf = std::max(0.16f * hx, 14 * s);
        const float travel = hx + sweepHalf + 0.45f * hy;
        const float p = x.sweepReversed ? 1 - *x.sweepPhase : *x.sweepPhase;
        sweepCentre = (2 * p - 1) * travel;
    }
    if (sportsFinish && strokeColor == OverlayColor{1, 1, 1, 0.16f}) strokeColor = {0.12f, 0.21f, 0.33f, 0.42f};
    const float orbit = x.orbitAngle ? *x.orbitAngle : -1e9f;
    PlateStyle b;
    b.geom = {hx, hy, std::min({cornerRadius * s, hx, hy}), 0};
    b.quad = {hx + gr + 2, hy + gr + 2, strokeWidth * s, gr};
    b.fillA = lanes(sportsColor(fillTop));
    b.fillB = lanes(sportsColor(fillBottom));
    b.stroke = lanes(sportsColor(strokeColor));
    b.glow = lanes(sportsColor(glowColor));
    b.anim = {sweepCentre, sweepHalf, x.tintSweepWithStroke ? 1.0f : 0.0f, x.sweepStrength};
    b.shape = x.chamfer ? std::array<float, 4>{2, 0, *x.chamfer * s, orbit} : std::array<float, 4>{3, lean * s, 0, orbit};
    b.extra = {-0.45f, 0, 0, 0};
    b.relief = {bevel, gloss, 0, std::max(2.0f, 5 * s)};
    return b;
}

void Draw::styledPlate(float x, float y, float width, float height, float lean, OverlayColor fillTop,
                       OverlayColor fillBottom, float cornerRadius, OverlayColor strokeColor, float strokeWidth,
                       OverlayColor glowColor, float glowRadius, float bevel, float gloss,
                       const PlateExtras& extras) const {
    const float opacity = extras.opacity;
    if (opacity <= 0.005f || width <= 0.5f || height <= 0.5f) return;
    const bool metal = sportsFinish && sameRGB(fillTop, SkinTheme::current().sheet.metalDarkTop) && width >= 120 &&
                       height >= 30;
    if (metal) {
        gloss = std::max(0.34f, gloss);
        bevel = std::max(0.7f, bevel);
        if (glowColor.a < 0.004f) {
            glowColor = {0.12f, 0.21f, 0.33f, 0.42f};
            glowRadius = 16;
        }
        auto pipeline = (!extras.chamfer && enc) ? LitEngine::surfacePipeline(enc->device()) : nullptr;
        if (pipeline) {
            if (opacity <= 0.004f) return;
            LitQuad q;
            const float l = lean / 2;
            q.corners = {toSurface(x - width / 2 + l, y - height / 2), toSurface(x + width / 2 + l, y - height / 2),
                         toSurface(x + width / 2 - l, y + height / 2), toSurface(x - width / 2 - l, y + height / 2)};
            q.widthPts = width;
            q.heightPts = height;
            q.kindLane = std::min({cornerRadius, width / 2, height / 2});
            q.opacity = opacity;
            q.row4Scalar = 4;
            q.fourthLanes = {s, 0.6f, 0.22f};
            q.materialRows = {{{0.162f, 0.2835f, 0.4455f, 0.86f},
                               {0.12f, 0.21f, 0.33f, 0.07f},
                               {0.075f, 0.075f, 0.075f, 1},
                               {0.12f, 0.21f, 0.33f, 0.85f},
                               {1.6f, 1.0f, 14, 0},
                               {0.12f, 0.21f, 0.33f, 0.8f},
                               {1.6f, 34, 0, 0}}};
            q.lightOffset = LitEngine::lightOffset();
            q.fringeBase = 80;
            if (extras.sweepPhase && *extras.sweepPhase > 0 && *extras.sweepPhase < 1) {
                const float p = *extras.sweepPhase, band = std::max(0.4f * width, 60.0f);
                q.sweepRow = {0.8f * (1 - 0.4f * p), (width + band + 40) * (1 - p), band,
                              extras.sweepReversed ? 0.0f : 1.0f};
            }
            drawLitQuad(q);
            return;
        }
    }
    const float hx = (std::fabs(lean) + width) / 2 * s, hy = height / 2 * s;
    const float gr = glowColor.a > 0.004f ? glowRadius * s : 0;
    const Point2 c = toSurface(x, y);
    const float qx = hx + gr + 2, qy = hy + gr + 2;
    const OverlayColor vc{opacity, opacity, opacity, opacity};
    const PlateStyle block = plateStyle(width, height, lean, fillTop, fillBottom, cornerRadius, strokeColor,
                                        strokeWidth, glowColor, glowRadius, bevel, gloss, extras);
    emit(styled,
         quadVertices({{{c[0] - qx, c[1] - qy}, {c[0] + qx, c[1] - qy}, {c[0] + qx, c[1] + qy}, {c[0] - qx, c[1] + qy}}},
                      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {vc, vc, vc, vc}),
         nullptr, &block, sizeof block);
    if (!metal) return;
    // The metal lip along the bottom edge: a shade band and a bright lip.
    const float len = width - 2 * cornerRadius - 4;
    const float xl = x - lean / 2 - len / 2, xr = x - lean / 2 + len / 2, yb = y + height / 2 - 1.5f;
    auto band = [&](float y0, float y1, OverlayColor top, OverlayColor bottom) {
        emit(solid, quadVertices({{toSurface(xl, y0), toSurface(xr, y0), toSurface(xr, y1), toSurface(xl, y1)}}, {},
                                 {top, top, bottom, bottom}));
    };
    band(yb - 4.5f, yb + 4.5f, {0, 0, 0, 0}, times(kNavy, 0.34f * opacity));
    band(yb - 1.2f, yb + 1.2f, times(kNavy, opacity), times({1, 1, 1, 1}, 0.9f * opacity));
}

void Draw::avatarDisc(const EquityMoments::Seat& player, float cx, float cy, float radius, float opacity) const {
    fillDisc(cx, cy, radius, times(SkinTheme::current().sheet.metalDarkBottom, opacity));
    std::shared_ptr<platform::gpu::Texture> photo =
        avatars ? avatars->avatarTexture(trimmed(player.name), player.avatarUrl) : nullptr;
    const float r = radius * s;
    if (photo && r > 0) {
        const float w = float(photo->width()), h = float(photo->height());
        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
        if (h >= 1 && w > h) {
            u0 = 0.5f - h / (2 * w), u1 = 0.5f + h / (2 * w);
        } else if (w >= 1 && w < h) {
            v0 = 0.5f - w / (2 * h), v1 = 0.5f + w / (2 * h);
        }
        const Point2 c = toSurface(cx, cy);
        const OverlayColor vc{opacity, opacity, opacity, opacity};
        auto rim = [&](float a) {
            return vertex({c[0] + r * std::cos(a), c[1] + r * std::sin(a)}, u0 + (u1 - u0) * (0.5f + 0.5f * std::cos(a)),
                          v0 + (v1 - v0) * (0.5f + 0.5f * std::sin(a)), vc);
        };
        std::vector<QuadVertex> v;
        v.reserve(72);
        for (int i = 0; i < 24; ++i) {
            v.push_back(vertex(c, (u0 + u1) / 2, (v0 + v1) / 2, vc));
            v.push_back(rim(float(i) / 24 * 2 * kPi));
            v.push_back(rim(float(i + 1) / 24 * 2 * kPi));
        }
        emit(textured, v, photo);
        return;
    }
    const std::string initial = initialOf(player.name);
    if (initial.empty()) return;
    auto sprite = makeTextSprite(initial, 0xFFFFFFFF, std::nullopt, 0.95f * radius, 0, false);
    if (!sprite || !sprite->texture || opacity <= 0.005f) return;
    drawSprite(*sprite, cx - float(sprite->width) / 2,
               cy + 0.34f * radius - float(sprite->baselineOffsetFromTop), 1, opacity);
}

void Draw::drawSprite(const TextRenderer::CachedGlyph& glyph, float x, float y, float scale, float opacity) const {
    if (!glyph.texture || opacity <= 0) return;
    const float w = float(glyph.width) * scale, h = float(glyph.height) * scale;
    const OverlayColor vc{opacity, opacity, opacity, opacity};
    emit(textured,
         quadVertices({{toSurface(x, y), toSurface(x + w, y), toSurface(x + w, y + h), toSurface(x, y + h)}},
                      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {vc, vc, vc, vc}),
         glyph.texture);
}

void Draw::playerPortrait(const EquityMoments::Seat& player, std::optional<OverlayColor> glowColor,
                          OverlayColor haloColor, float cx, float footY, float height, float clipY, float opacity,
                          float tilt, float litInputB, float litInputA, bool lit) const {
    if (opacity <= 0.005f) return;
    auto cutoutPipeline = enc ? LitEngine::cutoutPipeline(enc->device()) : nullptr;
    const bool litPath = lit && tilt == 0 && sportsFinish && cutoutPipeline;
    if (sportsFinish && !litPath)
        glow(cx, footY - 0.58f * height, 0.4f * height, withAlpha(glowColor.value_or(kNavy), 1), 0.9f * opacity);

    std::shared_ptr<platform::gpu::Texture> figure = cutouts ? cutouts->cutout(player.name, player.avatarUrl) : nullptr;
    if (figure && sportsFinish)
        if (auto mipped = cutouts->mippedCutout(player.name, player.avatarUrl)) figure = mipped;
    if (!figure) {
        const float r = 0.3f * height, cyA = footY - 0.52f * height;
        if (0.2f * r + clipY >= r + cyA) {
            fillDisc(cx, cyA, r + 5, times(SkinTheme::current().sheet.metalLightTop, opacity));
            avatarDisc(player, cx, cyA, r, opacity);
        }
        return;
    }
    const float bottom = std::min(clipY, footY), top = footY - height;
    if (bottom <= top) return;
    const float f = (bottom - top) / height;
    // The figure quad about (cx, bottom), rotated by the tilt.
    auto figureCorners = [&](float dx, float dy) {
        const float ct = std::cos(tilt), st = std::sin(tilt);
        auto rot = [&](float px, float py) {
            const float rx = px - cx, ry = py - bottom;
            return toSurface(cx + rx * ct - ry * st + dx, bottom + rx * st + ry * ct + dy);
        };
        return std::array<Point2, 4>{rot(cx - height / 2, top), rot(cx + height / 2, top),
                                     rot(cx + height / 2, bottom), rot(cx - height / 2, bottom)};
    };
    const std::array<Point2, 4> uv{{{0, 0}, {1, 0}, {1, f}, {0, f}}};
    if (!lit) {
        if (auto mask = cutouts->maskTexture(player.name, player.avatarUrl)) {
            struct Ring {
                float radius, strength;
                int stamps;
            };
            const Ring rings[] = {{14, 0.05f, 16}, {9, 0.09f, 16}, {5, 0.28f, 12}, {2.5f, 0.6f, 8}};
            for (const auto& ring : rings) {
                const float k = ring.strength * opacity;
                const OverlayColor c{haloColor.r * k, haloColor.g * k, haloColor.b * k, k};
                for (int j = 0; j < ring.stamps; ++j) {
                    const float a = 2 * kPi * float(j) / float(ring.stamps);
                    emit(textured, quadVertices(figureCorners(ring.radius * std::cos(a), ring.radius * std::sin(a)),
                                                uv, {c, c, c, c}),
                         mask);
                }
            }
        }
    }
    const OverlayColor vc{opacity, opacity, opacity, opacity};
    if (litPath) {
        if (opacity <= 0.004f || height <= 4 || f <= 0.01f) return;
        // The halo block: colour, the two lit inputs, the rest the lit engine's.
        std::array<float, 44> halo{};
        const OverlayColor hc = glowColor.value_or(kNavy);
        halo[0] = hc.r, halo[1] = hc.g, halo[2] = hc.b, halo[3] = hc.a;
        halo[4] = -litInputA / (2 * height);
        halo[5] = -litInputB / (2 * height);
        enc->setFragmentTexture(figure, 1);
        emit(cutoutPipeline, quadVertices(figureCorners(0, 0), uv, {vc, vc, vc, vc}), figure, halo.data(),
             sizeof halo);
        return;
    }
    emit(textured, quadVertices(figureCorners(0, 0), uv, {vc, vc, vc, vc}), figure);
}

void Draw::warpedBand(float stageOffset, float x0, float x1, float ya, float yb, const std::array<OverlayColor, 4>& c,
                      const ArenaWarp& w) const {
    const float y0 = stageOffset + w.lift;
    auto warp = [&](float x, float y) {
        const float f = std::min(std::fabs(x - w.centerX) / w.reach, 1.0f);
        const float k = 1 - f * (1 - w.edgeScale);
        return toSurface(w.centerX + (x - w.centerX) * w.scaleX, y0 + k * y);
    };
    emit(solid, quadVertices({warp(x0, ya), warp(x1, ya), warp(x1, yb), warp(x0, yb)}, {},
                             {times(c[0], w.opacity), times(c[1], w.opacity), times(c[2], w.opacity),
                              times(c[3], w.opacity)}));
}

void Draw::shadedQuad(const std::vector<Point2>& p, const std::vector<OverlayColor>& c, float opacity) const {
    if (p.size() != 4 || c.size() != 4) return;  // callers always pass four of each
    std::array<Point2, 4> corners;
    std::array<OverlayColor, 4> colors;
    for (size_t i = 0; i < 4; ++i) corners[i] = toSurface(p[i][0], p[i][1]), colors[i] = times(c[i], opacity);
    emit(solid, quadVertices(corners, {}, colors));
}

std::optional<LitPanelBlock> Draw::litBlock(const LitQuad& q) const {
    const auto& p = q.corners;
    const float area2 = std::fabs(cross(p[0], p[1], p[3])) + std::fabs(cross(p[1], p[2], p[3]));
    if (area2 <= 4) return std::nullopt;
    const ProjectiveMap map = projectiveMap(p);
    if (map.degenerate) return std::nullopt;
    LitPanelBlock b{};
    for (size_t r = 0; r < 3; ++r) b[r] = {map.rows[r][0], map.rows[r][1], map.rows[r][2], 0};
    b[3] = {(p[0][0] + p[1][0] + p[2][0] + p[3][0]) / 4, (p[0][1] + p[1][1] + p[2][1] + p[3][1]) / 4, 0, q.opacity};
    b[4] = {q.widthPts, q.heightPts, q.kindLane, q.row4Scalar};
    for (size_t c = 0; c < 3; ++c) b[5 + c] = {q.rotation[c][0], q.rotation[c][1], q.rotation[c][2], q.fourthLanes[c]};
    for (size_t r = 0; r < 7; ++r) b[8 + r] = q.materialRows[r];
    const auto& key = LitEngine::keyLightRows();
    for (size_t r = 0; r < 4; ++r) b[15 + r] = key[r];
    const auto& centre = LitEngine::centreLightConstants();
    b[19] = {960 * s + o[0], 540 * s + o[1], centre[0] * s, centre[1]};
    b[21] = {0, q.lightOffset[0] / 2 * s, q.lightOffset[1] / 2 * s, q.tooth};
    b[17] = q.sweepRow.value_or(b[17]);
    const auto& constant = LitEngine::constantRows();
    for (size_t r = 0; r < 11; ++r) b[23 + r] = constant[r];
    return b;
}

bool Draw::drawLitQuad(const LitQuad& q) const {
    if (!enc) return false;
    auto pipeline = LitEngine::surfacePipeline(enc->device());
    if (!pipeline) return false;
    auto block = litBlock(q);
    if (!block) return false;
    if (q.layoutCheck && LitEngine::layoutCheckEnabled() && q.opacity >= 0.6f) {
        auto& list = litLayoutCheckRecords();
        std::lock_guard guard(list.lock);
        LitLayoutCheckRecord record;
        for (size_t i = 0; i < 4; ++i) record.corners[i] = q.corners[i];
        record.width = q.widthPts;
        record.height = q.heightPts;
        list.records.push_back(record);
    }
    // Each corner moves out along both of its edges so the shader can paint glow past the edge.
    const float light = std::hypot(q.lightOffset[0], q.lightOffset[1]);
    const float fringe = s * (q.fringeBase + 0.25f * light) + 3;
    std::array<Point2, 4> grown;
    for (size_t i = 0; i < 4; ++i) {
        const Point2 c = q.corners[i], prev = q.corners[(i + 3) % 4], next = q.corners[(i + 1) % 4];
        auto away = [&](Point2 from) {
            float dx = c[0] - from[0], dy = c[1] - from[1];
            const float len = std::max(std::hypot(dx, dy), 0.001f);
            return Point2{dx / len, dy / len};
        };
        const Point2 a = away(prev), b = away(next);
        grown[i] = {c[0] + (a[0] + b[0]) * fringe, c[1] + (a[1] + b[1]) * fringe};
    }
    const OverlayColor white{1, 1, 1, 1};
    emit(pipeline, quadVertices(grown, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {white, white, white, white}), nullptr,
         block->data(), sizeof *block);
    return true;
}

void Draw::litPanel(const LitMaterial& m, float stageOffset, float x0, float x1, float centerX, float scaleX,
                    float lift, float edgeScale, float reach, float top, float bottom, float turnAngle,
                    float opacity) const {
    if (opacity <= 0.004f || x1 - x0 <= 0.5f || bottom - top <= 0.5f) return;
    if (!enc || !LitEngine::surfacePipeline(enc->device())) return;
    const float y0 = stageOffset + lift;
    auto warp = [&](float x, float y) {
        const float f = std::min(std::fabs(x - centerX) / reach, 1.0f);
        const float k = 1 - f * (1 - edgeScale);
        return toSurface(centerX + (x - centerX) * scaleX, y0 + k * y);
    };
    LitQuad q;
    q.corners = {warp(x0, top), warp(x1, top), warp(x1, bottom), warp(x0, bottom)};
    q.widthPts = x1 - x0;
    q.heightPts = bottom - top;
    q.kindLane = 1;
    q.opacity = opacity;
    q.rotation = rotationFromAngles(x1 <= centerX ? -turnAngle : turnAngle, 0);
    q.row4Scalar = m[LitMaterial::firstScalar];
    q.fourthLanes = {s, m[29], m[30]};
    for (size_t r = 0; r < 7; ++r)
        for (size_t l = 0; l < 4; ++l) q.materialRows[r][l] = m.values[r * 4 + l];
    q.lightOffset = LitEngine::lightOffset();
    q.fringeBase = m[LitMaterial::outerGlow] > 0 ? 80 : m[LitMaterial::innerGlow] > 0 ? 22 : 0;
    q.tooth = m[LitMaterial::tooth] > 0 && LitEngine::toothEnabled() ? 10 : 0;
    q.layoutCheck = m[LitMaterial::firstScalar] >= 0.4f;
    drawLitQuad(q);
}

void Draw::slantedLitPanel(const LitMaterial& m, float x0, float x1, float top, float bottom, float opacity,
                           float slant, float offsetX, float offsetY, float opacityFactor) const {
    const float effective = opacity * opacityFactor;
    if (effective <= 0.004f || x1 - x0 <= 1 || bottom - top <= 0.5f) return;
    if (!enc || !LitEngine::surfacePipeline(enc->device())) return;
    const float h = bottom - top;
    LitQuad q;
    q.corners = {toSurface(x0 + slant * h, top), toSurface(x1 + slant * h, top), toSurface(x1, bottom),
                 toSurface(x0, bottom)};
    q.widthPts = x1 - x0;
    q.heightPts = h;
    q.kindLane = 2;
    q.opacity = effective;
    q.row4Scalar = m[LitMaterial::firstScalar];
    q.fourthLanes = {s, m[29], m[30]};
    for (size_t r = 0; r < 7; ++r)
        for (size_t l = 0; l < 4; ++l) q.materialRows[r][l] = m.values[r * 4 + l];
    q.lightOffset = {offsetX, offsetY};
    q.fringeBase = m[LitMaterial::outerGlow] > 0 ? 80 : m[LitMaterial::innerGlow] > 0 ? 22 : 0;
    q.tooth = m[LitMaterial::tooth] > 0 && LitEngine::toothEnabled() ? 10 : 0;
    q.layoutCheck = m[LitMaterial::firstScalar] >= 0.4f;
    drawLitQuad(q);
}
