#include "overlay/graphics/name_plate_sweep.h"

#include <algorithm>
#include <cmath>

#include "overlay/engine/overlay_encoder.h"
#include "overlay/graphics/draw.h"

namespace SeatCard {

namespace {

constexpr float kTan25 = 0.4663f;
constexpr float kSlantRow = 83;

// The x of an edge (top point, bottom point) at row y.
float edgeAt(const std::pair<SweepPoint, SweepPoint>& edge, float y) {
    const auto& [a, b] = edge;
    if (std::fabs(b[1] - a[1]) < 1e-6f) return a[0];
    return a[0] + (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]);
}

}  // namespace

std::vector<std::pair<float, float>> defaultSweepProfile(float w) {
    return {{0, 0}, {0.4f * w, 0.1f}, {0.5f * w, 0.6f}, {0.6f * w, 0.1f}, {w, 0}};
}

void drawLightSweep(OverlayEncoder& encoder, const std::shared_ptr<platform::gpu::RenderPipelineState>& pipeline,
                    const std::optional<std::vector<std::pair<float, float>>>& stops, const SweepBand& band,
                    float opacity, const OverlayColor& color, const SweepMapping& mapping) {
    if (!(opacity > 0.001f) || !pipeline) return;
    std::vector<std::pair<float, float>> profile;
    if (stops) {
        for (const auto& [fraction, intensity] : *stops) profile.push_back({fraction * band.width, intensity});
    } else {
        profile = defaultSweepProfile(band.width);
    }
    if (profile.size() < 2) return;

    const float yt = band.top, yb = band.bottom;
    // A band position at a row, leaning right going up.
    auto at = [&](float p, float y) { return p + band.offset - kTan25 * (y - kSlantRow); };
    const float leftTop = edgeAt(band.leftEdge, yt), leftBottom = edgeAt(band.leftEdge, yb);
    const float rightTop = edgeAt(band.rightEdge, yt), rightBottom = edgeAt(band.rightEdge, yb);
    auto toSurface = [&](float x, float y) {
        return SweepPoint{mapping.origin[0] + (x + mapping.offset[0]) * mapping.scale,
                          mapping.origin[1] + (y + mapping.offset[1]) * mapping.scale};
    };

    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const auto [u, i0] = profile[i];
        const auto [r, i1] = profile[i + 1];
        const float startTop = at(u, yt), startBottom = at(u, yb);
        const float endTop = at(r, yt), endBottom = at(r, yb);
        if (endTop <= leftTop && endBottom <= leftBottom) continue;
        if (startTop >= rightTop && startBottom >= rightBottom) continue;
        float l0 = std::max(startTop, leftTop), l1 = std::max(startBottom, leftBottom);
        float r0 = std::min(endTop, rightTop), r1 = std::min(endBottom, rightBottom);
        if (r0 <= l0 && r1 <= l1) continue;
        // A row the band has already left (or not reached) closes to a point on
        // the plate's edge, so the quad neither folds over nor leaves the plate.
        auto close = [](float& l, float& r, float edgeLeft, float edgeRight) {
            if (r > l) return;
            l = r = std::clamp((l + r) / 2, edgeLeft, edgeRight);
        };
        close(l0, r0, leftTop, rightTop);
        close(l1, r1, leftBottom, rightBottom);

        const float span = std::max(r - u, 0.001f);
        auto vertex = [&](float x, float y, float segmentStart) {
            const float k = (i0 + (i1 - i0) * (x - segmentStart) / span) * opacity;
            const SweepPoint p = toSurface(x, y);
            return QuadVertex{p[0], p[1], 0, 0, color.r * k, color.g * k, color.b * k, color.a * k};
        };
        const QuadVertex tl = vertex(l0, yt, startTop), tr = vertex(r0, yt, startTop);
        const QuadVertex br = vertex(r1, yb, startBottom), bl = vertex(l1, yb, startBottom);
        const std::array<QuadVertex, 6> vertices{tl, tr, bl, tr, br, bl};
        encoder.setRenderPipelineState(pipeline);
        encoder.setVertexBytes(vertices.data(), sizeof vertices, 0);
        encoder.setVertexBytes(mapping.surfaceSize.data(), sizeof mapping.surfaceSize, 1);
        encoder.drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, 6);
    }
}

SweepPhase lightSweepPhase(double t, float width) {
    const double p = std::fmod(t, 6.0) / 6;  // truncating, as the seat pass's clock is never negative
    SweepPhase phase;
    phase.offset = float(400 - (width + 400) * p);
    phase.opacity = p < 0.15 ? float(p / 0.15) : p > 0.85 ? float((1 - p) / 0.15) : 1.0f;
    return phase;
}

}  // namespace SeatCard
