#include "overlay/engine/lit_emitters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "overlay/engine/lit_engine.h"
#include "overlay/graphics/draw.h"
#include "tests/overlay/graphics/graphics_gpu_fixture.h"

namespace {

using graphics_test::Target;

// A recording Draw context with the overlay's ordinary pipelines.
struct Recording {
    std::unique_ptr<Target> target = Target::make();
    std::unique_ptr<RecordingOverlayEncoder> enc;
    Draw d;
    bool ok() const { return target != nullptr; }
    Recording() {
        if (!target) return;
        enc = std::make_unique<RecordingOverlayEncoder>(target->ctx->device, RecordingOverlayEncoder::PipelineSet{},
                                                        1920, 1080);
        d = target->drawFor(*enc);
        d.size = {1920, 1080};
        d.s = 1;
    }
    ~Recording() {
        if (!target) return;
        // Glyphs asked for without waiting are made on a worker: let them
        // finish before the context goes and the process exits under them.
        for (int i = 0; i < 500 && target->text->hasPendingWork(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        LitEngine::installShared(*target->ctx->device, {});
    }
    std::vector<QuadVertex> vertices(size_t i) const {
        const auto& bytes = enc->draws.at(i).vertexBytes.at(0);
        std::vector<QuadVertex> v(bytes.size() / sizeof(QuadVertex));
        std::memcpy(v.data(), bytes.data(), bytes.size());
        return v;
    }
    // Any pipeline object serves as a lit one: only its identity is looked up.
    void installLit() {
        LitPipelineSet set;
        set.surface = target->styled, set.glow = target->sdf, set.cutout = target->textured;
        LitEngine::installShared(*target->ctx->device, set);
    }
};

struct LightScope {  // a frame lighting for one test, the default after it
    explicit LightScope(std::array<float, 4> direction) {
        auto l = LitEngine::frameLighting();
        l.sceneLight.vectors[0] = direction;
        LitEngine::setFrameLighting(l);
    }
    ~LightScope() { LitEngine::setFrameLighting({}); }
};

TEST(LitEmitters, PanelShadows) {
    Recording r;
    if (!r.ok()) GTEST_SKIP() << "no GPU context";
    LitEngine::panelShadows(100, 102, 500, 40, 1, r.d);    // two units wide
    LitEngine::panelShadows(100, 400, 500, 40, 0.01f, r.d);  // too faint
    Draw same = r.d;
    same.shadow = same.solid;
    LitEngine::panelShadows(100, 400, 500, 40, 1, same);  // no shadow pipeline of its own
    EXPECT_TRUE(r.enc->draws.empty());

    LitEngine::panelShadows(100, 400, 500, 40, 0.0101f, r.d);
    ASSERT_EQ(r.enc->draws.size(), 2u);
    EXPECT_NEAR(r.vertices(0)[0].a, 0.74f * 0.0101f, 1e-7);
    EXPECT_NEAR(r.vertices(1)[0].a, 0.68f * 0.0101f, 1e-7);

    // With the light straight on, the cast shadow sits 0.42 g above h, unshifted.
    LightScope straight({0, 0, 1, 0.55f});
    r.enc->draws.clear();
    LitEngine::panelShadows(100, 400, 500, 40, 1, r.d);
    ASSERT_EQ(r.enc->draws.size(), 2u);
    const float grow = 10 + 3 * (0.2f * 40);
    EXPECT_FLOAT_EQ(r.vertices(0)[0].x, 100 - grow);
    EXPECT_FLOAT_EQ(r.vertices(0)[0].y, 500 - 0.42f * 40 - grow);
    float shape[4];
    std::memcpy(shape, r.enc->draws[0].fragmentBytes.at(0).data(), sizeof shape);
    EXPECT_FLOAT_EQ(shape[0], 150);
    EXPECT_FLOAT_EQ(shape[1], 0.76f * 40 / 2);
    EXPECT_FLOAT_EQ(shape[3], 8);
    // The contact shadow stays put: 18 in from the left, 0.08 g above h.
    const float contactGrow = 6 + 3 * (0.055f * 40);
    EXPECT_FLOAT_EQ(r.vertices(1)[0].x, 118 - contactGrow);
    EXPECT_FLOAT_EQ(r.vertices(1)[0].y, 500 - 0.08f * 40 - contactGrow);
}

TEST(LitEmitters, SurfaceBlockAndGrownQuad) {
    Recording r;
    if (!r.ok()) GTEST_SKIP() << "no GPU context";
    const LitEngine::Corners panel{{{100, 100}, {300, 100}, {300, 150}, {100, 150}}};
    LitMaterial m = LitEngine::material({0.2f, 0.4f, 0.9f});
    LitEngine::drawSurface(panel, 200, 50, 1, 0, 0, 0, {}, {}, m, LitEngine::spotPreset(), LitEngine::restingFlare(),
                           r.d);
    EXPECT_TRUE(r.enc->draws.empty());  // no lit pipeline

    r.installLit();
    r.d.o = {10, 20};
    r.d.s = 0.5f;
    m.values[32] = 1;  // an emissive material leaves 80 units of room
    LitEngine::drawSurface(panel, 200, 50, 0.9f, 0.1f, 0, 0, {}, {}, m, LitEngine::spotPreset(),
                           LitEngine::restingFlare(), r.d);
    ASSERT_EQ(r.enc->draws.size(), 1u);
    EXPECT_EQ(r.enc->draws[0].pipeline, r.target->styled);
    const auto& bytes = r.enc->draws[0].fragmentBytes.at(0);
    ASSERT_EQ(bytes.size(), 544u);
    LitEngine::SurfaceBlock block;
    std::memcpy(&block, bytes.data(), sizeof block);
    using B = LitEngine::SurfaceBlock;
    EXPECT_EQ(block.values[B::centre], 200);
    EXPECT_EQ(block.values[B::centre + 1], 125);
    EXPECT_EQ(block.values[B::width], 200);
    EXPECT_EQ(block.values[B::opacity], 0.9f);
    EXPECT_EQ(block.values[B::material + 39], m[39]);
    EXPECT_EQ(block.values[B::firstRecord + 3], 300);
    EXPECT_EQ(block.values[B::secondRecord + 2], 300);
    EXPECT_EQ(block.values[B::frameCentre], 10 + 480);
    EXPECT_EQ(block.values[B::lightReach], 1050);
    EXPECT_EQ(block.values[B::sceneLight + 40], 2100);
    EXPECT_EQ(block.values[B::tint + 3], LitEngine::frameLighting().tint[3]);
    EXPECT_EQ(block.values[B::tooth], LitEngine::toothAmplitude());
    // The inverse map sends the top-left corner to (0, 0).
    const float x = 100 - 200, y = 100 - 125;
    const float* inv = &block.values[B::inverseMap];
    EXPECT_NEAR((inv[0] * x + inv[1] * y + inv[2]) / (inv[6] * x + inv[7] * y + inv[8]), 0, 1e-5);
    // Each corner moves out along both edges by 80·s + 3.
    const auto v = r.vertices(0);
    EXPECT_FLOAT_EQ(v[0].x, 100 - 43);
    EXPECT_FLOAT_EQ(v[0].y, 100 - 43);
    EXPECT_FLOAT_EQ(v[4].x, 300 + 43);
    EXPECT_EQ(v[0].u, 1);

    // A sliver of area 4 or less, or a faint surface, is not drawn.
    r.enc->draws.clear();
    LitEngine::drawSurface({{{0, 0}, {100, 0}, {100, 0.02f}, {0, 0.02f}}}, 200, 50, 1, 0, 0, 0, {}, {}, m,
                           LitEngine::spotPreset(), LitEngine::restingFlare(), r.d);
    LitEngine::drawSurface(panel, 200, 50, 0.004f, 0, 0, 0, {}, {}, m, LitEngine::spotPreset(),
                           LitEngine::restingFlare(), r.d);
    EXPECT_TRUE(r.enc->draws.empty());
}

TEST(LitEmitters, GlowLineMergesPointsAndChunksVertices) {
    Recording r;
    if (!r.ok()) GTEST_SKIP() << "no GPU context";
    std::vector<LitEngine::GlowPoint> line{{{0, 0}, {1, 0, 0, 1}}, {{0.2f, 0}, {0, 1, 0, 1}}, {{50, 0}, {0, 0, 1, 1}}};
    EXPECT_FALSE(LitEngine::drawGlowLine(line, 1, 1, r.d));

    const auto merged = LitEngine::mergedGlowPoints(line);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].position, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(merged[0].color, (LitEngine::Color4{0, 1, 0, 1}));

    r.installLit();
    EXPECT_TRUE(LitEngine::drawGlowLine(line, 0.05f, 1, r.d));  // too thin: nothing drawn, still true
    EXPECT_TRUE(r.enc->draws.empty());
    EXPECT_TRUE(LitEngine::drawGlowLine(line, 1, 2, r.d));
    ASSERT_EQ(r.enc->draws.size(), 1u);
    const auto v = r.vertices(0);
    ASSERT_EQ(v.size(), 2u * 3 * 6);  // two layers of cap, segment, cap
    EXPECT_FLOAT_EQ(v[0].x, -4.5f);    // the wide layer's cap reaches back one half width
    EXPECT_EQ(v[0].u, -1);
    EXPECT_EQ(v[0].a, 0.5f);           // strength 0.5 × min(opacity, 1)
    EXPECT_EQ(v[18].a, 6);             // the core layer
    EXPECT_FLOAT_EQ(std::fabs(v[18].y), 1.15f);

    std::vector<LitEngine::GlowPoint> longLine;
    for (int i = 0; i < 100; ++i) longLine.push_back({{float(i), 0}, {1, 1, 1, 1}});
    r.enc->draws.clear();
    LitEngine::drawGlowLine(longLine, 1, 1, r.d);
    ASSERT_EQ(r.enc->draws.size(), 4u);  // 2 × 101 quads = 1212 vertices
    EXPECT_EQ(r.enc->draws[0].count, 384u);
    EXPECT_EQ(r.enc->draws[3].count, 1212u - 3 * 384);
}

TEST(LitEmitters, FigureAndCutout) {
    Recording r;
    if (!r.ok()) GTEST_SKIP() << "no GPU context";
    auto texture = r.target->ctx->renderTexture;
    const LitEngine::Corners quad{{{100, 100}, {200, 100}, {200, 300}, {100, 300}}};
    LitEngine::drawFigure(texture, {0, 0, 1, 1}, quad, 1, 200, 0, 0, 1, 1, r.d);  // too narrow
    EXPECT_TRUE(r.enc->draws.empty());

    LightScope light({0.5f, -0.5f, 0.7f, 0.55f});
    LitEngine::drawFigure(texture, {0.25f, 0, 0.75f, 1}, quad, 100, 200, 0, 0, 0.5f, 0.8f, r.d);
    ASSERT_EQ(r.enc->draws.size(), 3u);  // two contact shadows and the texture
    EXPECT_EQ(r.enc->draws[0].pipeline, r.d.solid);
    // Moved away from the light: −9.8·lx along the width, −11.2·ly down.
    EXPECT_FLOAT_EQ(r.vertices(0)[0].x, 100 - 9.8f * 0.5f);
    EXPECT_FLOAT_EQ(r.vertices(0)[0].y, 100 + 11.2f * 0.5f);
    EXPECT_FLOAT_EQ(r.vertices(0)[0].a, 0.14f * 0.8f);
    const auto face = r.vertices(2);
    EXPECT_EQ(face[1].u, 0.75f);
    EXPECT_FLOAT_EQ(face[0].r, 0.4f);
    EXPECT_FLOAT_EQ(face[0].a, 0.8f);

    // With the lit pipelines: a backing and a front surface around the texture.
    r.installLit();
    r.enc->draws.clear();
    LitEngine::drawFigure(texture, {0, 0, 1, 1}, quad, 100, 200, 0, 0, 1, 1, r.d);
    EXPECT_EQ(r.enc->draws.size(), 5u);

    r.enc->draws.clear();
    LitEngine::CutoutShading shading;
    shading.outline = {1, -6, 2, 0};
    shading.outlineWidth = 4;
    EXPECT_TRUE(LitEngine::drawCutout(texture, quad, 0.005f, 200, 0.5f, 1, shading, r.d));  // faint: not drawn
    EXPECT_TRUE(r.enc->draws.empty());
    EXPECT_TRUE(LitEngine::drawCutout(texture, quad, 1, 200, 3, 0.9f, shading, r.d));
    ASSERT_EQ(r.enc->draws.size(), 1u);
    EXPECT_EQ(r.enc->draws[0].fragmentBytes.at(0).size(), 176u);
    EXPECT_EQ(r.enc->draws[0].textures.at(1), texture);
    const auto block = LitEngine::cutoutBlock(1, 200, 3, shading);
    EXPECT_EQ(block[7], 1);                    // the clip clamped
    EXPECT_FLOAT_EQ(block[11], (-6 - 2) / 200.0f);
    EXPECT_FLOAT_EQ(block[19], std::min(1.6f, LitEngine::smallSoft() * 1.0f));  // log2(400 / 200)
    const auto v = r.vertices(0);
    EXPECT_FLOAT_EQ(v[0].x, 100 - 14);   // sideways by 0.14 of the width
    EXPECT_FLOAT_EQ(v[0].y, 100 - 28);   // upwards by 0.14 of the height
    EXPECT_FLOAT_EQ(v[2].y, 300);        // the feet stay on their line
    EXPECT_FLOAT_EQ(v[0].u, -0.14f);

    LitEngine::installShared(*r.target->ctx->device, {});
    EXPECT_FALSE(LitEngine::drawCutout(texture, quad, 1, 200, 0.5f, 1, shading, r.d));
}

TEST(LitEmitters, TypeGlyphTakesTheTitleFaceOnlyForLetteredTitles) {
    Recording r;
    if (!r.ok()) GTEST_SKIP() << "no GPU context";
    auto houseKey = [](const std::string& text, double size) {
        TextRenderer::Key k;
        k.text = text;
        k.fontSize = size;
        k.bold = true;
        return k;
    };
    EXPECT_TRUE(LitEngine::typeGlyph("RIVER", 12, 0, r.d));
    EXPECT_TRUE(r.d.text->texture(houseKey("RIVER", 12), false, false));  // made in the house face
    EXPECT_TRUE(LitEngine::typeGlyph("2ND", 14, 0, r.d));
    EXPECT_TRUE(r.d.text->texture(houseKey("2ND", 14), false, false));
    (void)LitEngine::typeGlyph("RIVER", 14, 0, r.d);
    EXPECT_FALSE(r.d.text->texture(houseKey("RIVER", 14), false, false));  // the title face's key instead
    Draw none = r.d;
    none.text.reset();
    EXPECT_FALSE(LitEngine::typeGlyph("RIVER", 12, 0, none));
}

}  // namespace
