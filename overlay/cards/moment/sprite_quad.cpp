#include "overlay/cards/moment/sprite_quad.h"

#include "overlay/graphics/draw.h"

void drawSpriteQuad(const Draw& d, const TextRenderer::CachedGlyph& sprite, float x0, float y0, float x1, float y1,
                    float opacity, SpriteTextureRange range) {
    const OverlayColor c{opacity, opacity, opacity, opacity};
    auto v = [&](float x, float y, float u, float tv) {
        const Point2 p = d.toSurface(x, y);
        return QuadVertex{p[0], p[1], u, tv, c.r, c.g, c.b, c.a};
    };
    const auto& r = range;
    d.emit(d.textured,
           {v(x0, y0, r.u0, r.v0), v(x1, y0, r.u1, r.v0), v(x0, y1, r.u0, r.v1), v(x1, y0, r.u1, r.v0),
            v(x1, y1, r.u1, r.v1), v(x0, y1, r.u0, r.v1)},
           sprite.texture);
}
