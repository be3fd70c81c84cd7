#include "overlay/graphics/outs_strip_paint.h"

#include <vector>

namespace OutsStrip::paint {

namespace {

QuadVertex vertex(const Point2& p, float u, float v, const OverlayColor& c) {
    return {p[0], p[1], u, v, c.r, c.g, c.b, c.a};
}

// Two triangles (TL, TR, BL) and (TR, BR, BL).
std::array<QuadVertex, 6> quad(const Corners& p, const std::array<Point2, 4>& uv,
                               const std::array<OverlayColor, 4>& c) {
    auto at = [&](size_t i) { return vertex(p[i], uv[i][0], uv[i][1], c[i]); };
    return {at(0), at(1), at(3), at(1), at(2), at(3)};
}

void submit(const Context& ctx, const Context::PSO& pipeline, const std::array<QuadVertex, 6>& vertices) {
    ctx.encoder->setRenderPipelineState(pipeline);
    ctx.encoder->setVertexBytes(vertices.data(), sizeof vertices, 0);
    ctx.encoder->setVertexBytes(ctx.surfaceSize.data(), sizeof ctx.surfaceSize, 1);
    ctx.encoder->drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, uint32_t(vertices.size()));
}

}  // namespace

OverlayColor times(const OverlayColor& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }

void solidQuad(const Context& ctx, const Corners& corners, const std::array<OverlayColor, 4>& colors) {
    if (!ctx.encoder || !ctx.solidPSO) return;
    submit(ctx, ctx.solidPSO, quad(corners, {}, colors));
}

void texturedQuad(const Context& ctx, const std::shared_ptr<platform::gpu::Texture>& texture, const Corners& corners,
                  const std::array<float, 4>& uv, const OverlayColor& color) {
    if (!ctx.encoder || !ctx.texturedPSO || !texture) return;
    const std::array<Point2, 4> uvs{{{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}}};
    ctx.encoder->setFragmentTexture(texture, 0);
    submit(ctx, ctx.texturedPSO, quad(corners, uvs, {color, color, color, color}));
}

void roundedShadow(const Context& ctx, float x, float y, float width, float height, float grow, float radius,
                   float blur, float alpha) {
    if (!ctx.encoder || !ctx.shadowPSO || alpha <= 0) return;
    const float qx = x - grow, qy = y - grow, qw = width + 2 * grow, qh = height + 2 * grow;
    const std::array<float, 4> shape{width / 2, height / 2, radius, blur};
    const std::array<float, 2> halfExtent{qw / 2, qh / 2}, offset{0, 0};
    const OverlayColor black{0, 0, 0, alpha};
    ctx.encoder->setFragmentBytes(shape.data(), sizeof shape, 0);
    ctx.encoder->setFragmentBytes(halfExtent.data(), sizeof halfExtent, 1);
    ctx.encoder->setFragmentBytes(offset.data(), sizeof offset, 2);
    submit(ctx, ctx.shadowPSO,
           quad({{{qx, qy}, {qx + qw, qy}, {qx + qw, qy + qh}, {qx, qy + qh}}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                {black, black, black, black}));
}

std::optional<TextRenderer::CachedGlyph> plainGlyph(const Context& ctx, const std::string& text, double size,
                                                    double letterSpacing, std::uint32_t color) {
    if (!ctx.textRenderer || text.empty()) return std::nullopt;
    auto key = TextRenderer::Key::boldWords(text, size, color, letterSpacing);
    auto glyph = ctx.textRenderer->texture(key, false, false);
    if (glyph && !glyph->texture) return std::nullopt;
    return glyph;
}

void glyphQuad(const Context& ctx, const TextRenderer::CachedGlyph& glyph, float x, float y, float scale,
               float opacity) {
    const float w = float(glyph.width) * scale, h = float(glyph.height) * scale;
    texturedQuad(ctx, glyph.texture, {{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}}, {0, 0, 1, 1},
                 {opacity, opacity, opacity, opacity});
}

}  // namespace OutsStrip::paint
