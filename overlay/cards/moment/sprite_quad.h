#pragma once
// A text sprite drawn as a textured quad over design points (x0, y0)…(x1, y1),
// showing the part u0…u1, v0…v1 of its texture (a wipe or a fold shows part
// of it), at an opacity (the sprite is premultiplied white).
#include "overlay/engine/text_renderer.h"

struct Draw;

struct SpriteTextureRange {
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
};

void drawSpriteQuad(const Draw& d, const TextRenderer::CachedGlyph& sprite, float x0, float y0, float x1, float y1,
                    float opacity, SpriteTextureRange range = {});
