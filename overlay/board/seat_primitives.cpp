#include "overlay/board/seat_primitives.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/resources.h"

namespace overlay::board {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kDiscSegments = 24;

QuadVertex vertex(Point2 p, float u, float v, const OverlayColor& c) { return {p[0], p[1], u, v, c.r, c.g, c.b, c.a}; }

// One shadow draw: the emitted quad centred on the shadow.
void shadowQuad(OverlayEncoder& encoder, const PSO& pipeline, SurfaceSize size, Point2 centre, Point2 half,
                float margin, float radius, float sigma, const OverlayColor& color) {
    const float qx = half[0] + margin, qy = half[1] + margin;
    const auto v = makeQuadVertices(centre[0] - qx, centre[1] - qy, centre[0] + qx, centre[1] + qy, color);
    const float shape[4] = {half[0], half[1], radius, std::max(sigma, 0.5f)};
    const float box[2] = {qx, qy}, offset[2] = {0, 0};
    encoder.setRenderPipelineState(pipeline);
    encoder.setVertexBytes(v.data(), v.size() * sizeof(QuadVertex), 0);
    encoder.setVertexBytes(size.data(), sizeof(float) * 2, 1);
    encoder.setFragmentBytes(shape, sizeof shape, 0);
    encoder.setFragmentBytes(box, sizeof box, 1);
    encoder.setFragmentBytes(offset, sizeof offset, 2);
    encoder.drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, 6);
}

float signedArea(const std::vector<LocalPoint>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& q = p[i];
        const auto& r = p[(i + 1) % p.size()];
        a += q[0] * r[1] - r[0] * q[1];
    }
    return a / 2;
}

}  // namespace

void emitTriangles(OverlayEncoder& encoder, const PSO& pipeline, const std::vector<QuadVertex>& vertices,
                   SurfaceSize size, const std::shared_ptr<platform::gpu::Texture>& texture) {
    if (!pipeline || vertices.empty()) return;
    encoder.setRenderPipelineState(pipeline);
    encoder.setVertexBytes(vertices.data(), vertices.size() * sizeof(QuadVertex), 0);
    encoder.setVertexBytes(size.data(), sizeof(float) * 2, 1);
    if (texture) encoder.setFragmentTexture(texture, 0);
    encoder.drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, uint32_t(vertices.size()));
}

std::vector<QuadVertex> makeQuadVertices(float x0, float y0, float x1, float y1, const OverlayColor& c) {
    return {vertex({x0, y0}, 0, 0, c), vertex({x1, y0}, 1, 0, c), vertex({x0, y1}, 0, 1, c),
            vertex({x1, y0}, 1, 0, c), vertex({x1, y1}, 1, 1, c), vertex({x0, y1}, 0, 1, c)};
}

std::vector<QuadVertex> fanVertices(const std::vector<Point2>& p, const std::vector<OverlayColor>& c) {
    std::vector<QuadVertex> v;
    if (p.size() < 3 || c.size() != p.size()) return v;
    v.reserve((p.size() - 2) * 3);
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        v.push_back(vertex(p[0], 0, 0, c[0]));
        v.push_back(vertex(p[i], 0, 0, c[i]));
        v.push_back(vertex(p[i + 1], 0, 0, c[i + 1]));
    }
    return v;
}

void drawShadowRoundedRect(OverlayEncoder& encoder, const PSO& pipeline, SurfaceSize size, float x, float y,
                           float width, float height, float cornerRadius, float sigma, const OverlayColor& color) {
    const Point2 half{width / 2, height / 2};
    const float radius = std::max(std::min({cornerRadius, half[0], half[1]}), 0.0f);
    shadowQuad(encoder, pipeline, size, {x + half[0], y + half[1]}, half, 3 * sigma + cornerRadius, radius, sigma,
               color);
}

void drawQuadDropShadow(OverlayEncoder& encoder, const PSO& pipeline, const std::array<Point2, 4>& corners,
                        SurfaceSize size, float dx, float dy, float sigma, float opacity) {
    float x0 = corners[0][0], x1 = x0, y0 = corners[0][1], y1 = y0;
    for (const auto& c : corners)
        x0 = std::min(x0, c[0]), x1 = std::max(x1, c[0]), y0 = std::min(y0, c[1]), y1 = std::max(y1, c[1]);
    const Point2 half{(x1 - x0) / 2, (y1 - y0) / 2};
    shadowQuad(encoder, pipeline, size, {x0 + half[0] + dx, y0 + half[1] + dy}, half, 3 * sigma, 0, sigma,
               {0, 0, 0, opacity});
}

void drawRoundedRectDropShadow(OverlayEncoder& encoder, const PSO& pipeline, float x, float y, float width,
                               float height, float cornerRadius, float alpha, SurfaceSize size, float dx, float dy,
                               float sigma, float opacity) {
    const Point2 half{width / 2, height / 2};
    const float radius = std::max(std::min({cornerRadius, half[0], half[1]}), 0.0f);
    shadowQuad(encoder, pipeline, size, {x + half[0] + dx, y + half[1] + dy}, half, 3 * sigma + cornerRadius, radius,
               sigma, {0, 0, 0, opacity * alpha});
}

void drawTexturedDisc(OverlayEncoder& encoder, const PSO& pipeline, const std::shared_ptr<platform::gpu::Texture>& texture,
                      SurfaceSize size, Point2 c, float radius, const OverlayColor& color) {
    if (!(radius > 0) || !texture) return;
    const float w = float(texture->width()), h = float(texture->height());
    float halfU = 0.5f, halfV = 0.5f;
    if (h < w) halfU = h / (2 * w);
    else if (w < h) halfV = w / (2 * h);
    std::vector<QuadVertex> v;
    v.reserve(kDiscSegments * 3);
    auto rim = [&](int i) {
        const float a = 2 * kPi * float(i) / kDiscSegments;
        return vertex({c[0] + radius * std::cos(a), c[1] + radius * std::sin(a)}, 0.5f + std::cos(a) * halfU,
                      0.5f + std::sin(a) * halfV, color);
    };
    for (int i = 0; i < kDiscSegments; ++i) {
        v.push_back(vertex(c, 0.5f, 0.5f, color));
        v.push_back(rim(i));
        v.push_back(rim(i + 1));
    }
    emitTriangles(encoder, pipeline, v, size, texture);
}

void drawGradientDisc(OverlayEncoder& encoder, const PSO& pipeline, const OverlayColor& stop0,
                      const OverlayColor& stop40, const OverlayColor& stop60, const OverlayColor& stop100,
                      SurfaceSize size, Point2 c, float radius, float alpha) {
    if (!(radius > 0)) return;
    const std::vector<std::pair<float, OverlayColor>> stops{{0, scaleColor(stop0, alpha)},
                                                            {0.4f, scaleColor(stop40, alpha)},
                                                            {0.6f, scaleColor(stop60, alpha)},
                                                            {1, scaleColor(stop100, alpha)}};
    std::vector<QuadVertex> v;
    v.reserve(kDiscSegments * 3);
    auto rim = [&](int i) {
        const float a = 2 * kPi * float(i) / kDiscSegments;
        return vertex({c[0] + radius * std::cos(a), c[1] + radius * std::sin(a)}, 0, 0,
                      gradientColorAt(stops, (std::sin(a) + 1) / 2));
    };
    for (int i = 0; i < kDiscSegments; ++i) {
        v.push_back(vertex(c, 0, 0, gradientColorAt(stops, 0.5f)));
        v.push_back(rim(i));
        v.push_back(rim(i + 1));
    }
    emitTriangles(encoder, pipeline, v, size);
}

void drawCardPlaceholder(OverlayEncoder& encoder, const PSO& pipeline, SurfaceSize size, float x, float y, float w,
                         float h) {
    const auto& sheet = SkinTheme::current().sheet;
    emitTriangles(encoder, pipeline, makeQuadVertices(x, y, x + w, y + h, sheet.surfaceCardBack), size);
    const float ix = 0.12f * w, iy = 0.12f * h;
    emitTriangles(encoder, pipeline, makeQuadVertices(x + ix, y + iy, x + w - ix, y + h - iy, sheet.strokeMuted), size);
}

SheenProfile plateSheenProfile(float peak) {
    return {{0, 0},           {0.25f, 0.10f * peak}, {0.42f, 0.45f * peak}, {0.5f, peak},
            {0.58f, 0.45f * peak}, {0.75f, 0.10f * peak}, {1, 0}};
}

const SheenProfile& defaultSheenProfile() {
    static const SheenProfile profile{{0, 0}, {0.3f, 0.06f}, {0.5f, 0.16f}, {0.7f, 0.06f}, {1, 0}};
    return profile;
}

std::vector<LocalPoint> clipConvex(const std::vector<LocalPoint>& subject, const std::vector<LocalPoint>& clip) {
    if (subject.size() < 3 || clip.size() < 3) return {};
    const float orientation = signedArea(clip) >= 0 ? 1.0f : -1.0f;
    std::vector<LocalPoint> out = subject;
    for (size_t e = 0; e < clip.size() && !out.empty(); ++e) {
        const LocalPoint a = clip[e], b = clip[(e + 1) % clip.size()];
        auto side = [&](const LocalPoint& p) {
            return orientation * ((b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]));
        };
        std::vector<LocalPoint> in = std::move(out);
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            const LocalPoint p = in[i], q = in[(i + 1) % in.size()];
            const float sp = side(p), sq = side(q);
            if (sp >= 0) out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                const float t = sp / (sp - sq);
                out.push_back({p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
            }
        }
    }
    return out.size() >= 3 ? out : std::vector<LocalPoint>{};
}

void drawSheenBand(OverlayEncoder& encoder, const PSO& pipeline, const LocalQuad& clipQuad, float bandWidth,
                   const SheenProfile& profile, float sweepX, float offset, float yTop, float yBottom,
                   const OverlayColor& tint, float intensity, SurfaceSize size, const SeatPlacement& placement) {
    if (intensity <= 0.001f || profile.size() < 2) return;
    const std::vector<LocalPoint> clip(clipQuad.begin(), clipQuad.end());
    auto lean = [](float y) { return (y - 83) * -0.4663f; };
    const float left = sweepX + offset;
    std::vector<QuadVertex> vertices;
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const float xa = left + profile[i].first * bandWidth, xb = left + profile[i + 1].first * bandWidth;
        const float ia = profile[i].second, ib = profile[i + 1].second;
        const std::vector<LocalPoint> strip{{xa + lean(yTop), yTop}, {xb + lean(yTop), yTop},
                                            {xb + lean(yBottom), yBottom}, {xa + lean(yBottom), yBottom}};
        const auto piece = clipConvex(strip, clip);
        if (piece.empty()) continue;
        std::vector<Point2> points;
        std::vector<OverlayColor> colors;
        for (const auto& p : piece) {
            const float t = std::clamp((p[0] - lean(p[1]) - xa) / std::max(xb - xa, 0.001f), 0.0f, 1.0f);
            points.push_back(placement.map(p));
            colors.push_back(scaleColor(tint, (ia + (ib - ia) * t) * intensity));
        }
        const auto fan = fanVertices(points, colors);
        vertices.insert(vertices.end(), fan.begin(), fan.end());
    }
    emitTriangles(encoder, pipeline, vertices, size);
}

void drawPlateSheen(OverlayEncoder& encoder, const PSO& pipeline, const LocalQuad& plateCorners, float bandWidth,
                    float peak, float offset, float yTop, float yBottom, const OverlayColor& tint, SurfaceSize size,
                    const SeatPlacement& placement, float sweepX, float intensity) {
    drawSheenBand(encoder, pipeline, plateCorners, bandWidth, plateSheenProfile(peak), sweepX, offset, yTop, yBottom,
                  tint, intensity, size, placement);
}

void fillPolygon(OverlayEncoder& encoder, const PSO& pipeline, SurfaceSize size, const std::vector<LocalPoint>& polygon,
                 const SeatPlacement& placement, const OverlayColor& color) {
    std::vector<Point2> points;
    for (const auto& p : polygon) points.push_back(placement.map(p));
    emitTriangles(encoder, pipeline, fanVertices(points, std::vector<OverlayColor>(points.size(), color)), size);
}

void fillVerticalGradient(OverlayEncoder& encoder, const PSO& pipeline, SurfaceSize size,
                          const std::vector<LocalPoint>& polygon, const SeatPlacement& placement,
                          const std::vector<std::pair<float, OverlayColor>>& stops) {
    if (polygon.size() < 3 || stops.empty()) return;
    float top = polygon[0][1], bottom = top, left = polygon[0][0], right = left;
    for (const auto& p : polygon)
        top = std::min(top, p[1]), bottom = std::max(bottom, p[1]), left = std::min(left, p[0]),
        right = std::max(right, p[0]);
    const float height = std::max(bottom - top, 0.001f);
    // Colours are linear in y between stops, so each band between two stop
    // rows is exact as a fan with per-vertex colours.
    std::vector<QuadVertex> vertices;
    const size_t bands = stops.size() > 1 ? stops.size() - 1 : 1;
    for (size_t i = 0; i < bands; ++i) {
        const float y0 = i == 0 ? top - 1 : top + stops[i].first * height;
        const float y1 = i + 1 == bands ? bottom + 1 : top + stops[i + 1].first * height;
        const auto band = clipConvex(polygon, {{left - 1, y0}, {right + 1, y0}, {right + 1, y1}, {left - 1, y1}});
        std::vector<Point2> points;
        std::vector<OverlayColor> colors;
        for (const auto& p : band) {
            points.push_back(placement.map(p));
            colors.push_back(gradientColorAt(stops, (p[1] - top) / height));
        }
        const auto fan = fanVertices(points, colors);
        vertices.insert(vertices.end(), fan.begin(), fan.end());
    }
    emitTriangles(encoder, pipeline, vertices, size);
}

void fillRowBand(OverlayEncoder& encoder, const PSO& pipeline, SurfaceSize size, const std::vector<LocalPoint>& polygon,
                 const SeatPlacement& placement, float y0, float y1, const OverlayColor& c0, const OverlayColor& c1) {
    if (polygon.size() < 3 || !(y1 > y0)) return;
    float left = polygon[0][0], right = left;
    for (const auto& p : polygon) left = std::min(left, p[0]), right = std::max(right, p[0]);
    const auto band = clipConvex(polygon, {{left - 1, y0}, {right + 1, y0}, {right + 1, y1}, {left - 1, y1}});
    const std::vector<std::pair<float, OverlayColor>> stops{{y0, c0}, {y1, c1}};
    std::vector<Point2> points;
    std::vector<OverlayColor> colors;
    for (const auto& p : band) {
        points.push_back(placement.map(p));
        colors.push_back(gradientColorAt(stops, p[1]));
    }
    emitTriangles(encoder, pipeline, fanVertices(points, colors), size);
}

std::vector<LocalPoint> chamfered(const std::vector<LocalPoint>& polygon, float c) {
    if (!(c > 0) || polygon.size() < 3) return polygon;
    std::vector<LocalPoint> out;
    out.reserve(polygon.size() * 2);
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& p = polygon[i];
        const auto& before = polygon[(i + polygon.size() - 1) % polygon.size()];
        const auto& after = polygon[(i + 1) % polygon.size()];
        out.push_back(pointToward(p, before, c));
        out.push_back(pointToward(p, after, c));
    }
    return out;
}

}  // namespace overlay::board
