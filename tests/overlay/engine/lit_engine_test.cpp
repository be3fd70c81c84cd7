#include "overlay/engine/lit_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "overlay/engine/lit_math.h"
#include "overlay/graphics/draw.h"
#include "overlay/moments/room_light_list.h"
#include "tests/overlay/graphics/graphics_gpu_fixture.h"

namespace {

using graphics_test::Target;

TEST(LitEngine, PipelineLookupThreadSetFirstThenSharedTable) {
    auto target = Target::make();
    if (!target) GTEST_SKIP() << "no GPU context";
    auto& device = *target->ctx->device;
    // Nothing registered: no lit pipeline, and no draw counts as lit.
    EXPECT_FALSE(LitEngine::surfacePipeline(device));
    EXPECT_FALSE(LitEngine::isLitPipeline(target->solid.get(), device));

    LitPipelineSet shared;
    shared.glow = target->solid;
    shared.shadow = target->shadow;  // carried, never looked up
    LitEngine::installShared(device, shared);
    EXPECT_EQ(LitEngine::glowPipeline(device), target->solid);
    EXPECT_TRUE(LitEngine::isLitPipeline(target->solid.get(), device));
    EXPECT_FALSE(LitEngine::isLitPipeline(target->shadow.get(), device));

    // A thread's own set wins for the roles it has; the others come from the table.
    auto own = std::make_shared<LitPipelineSet>();
    own->surface = target->textured;
    LitEngine::installForThread(own);
    EXPECT_EQ(LitEngine::surfacePipeline(device), target->textured);
    EXPECT_EQ(LitEngine::glowPipeline(device), target->solid);
    std::thread([&] { EXPECT_FALSE(LitEngine::surfacePipeline(device)); }).join();
    LitEngine::installForThread(nullptr);
    LitEngine::installShared(device, {});
    EXPECT_FALSE(LitEngine::glowPipeline(device));
}

TEST(LitEngine, EmitTwinsAreDroppedWhenTheLitPipelineGoes) {
    auto target = Target::make();
    if (!target) GTEST_SKIP() << "no GPU context";
    EXPECT_FALSE(LitEngine::emitTwin(target->solid.get()));
    auto other = Target::make();  // its pipelines are released with it
    ASSERT_TRUE(other);
    const auto* address = other->solid.get();
    LitEngine::registerEmitTwin(other->solid, target->textured);
    EXPECT_EQ(LitEngine::emitTwin(address), target->textured);
    EXPECT_FALSE(LitEngine::emitTwin(target->solid.get()));
    other.reset();
    EXPECT_FALSE(LitEngine::emitTwin(address));
}

OverlayDraw litDraw(const LitEngine::PSO& pipeline, std::optional<OverlayRect> bounds) {
    OverlayDraw d;
    d.pipeline = pipeline;
    d.bounds = bounds;
    return d;
}

TEST(LitEngine, LightRectanglesOnTheGrid) {
    auto target = Target::make();
    if (!target) GTEST_SKIP() << "no GPU context";
    auto& device = *target->ctx->device;
    const auto lit = target->styled, plain = target->solid;
    const double W = 1920, H = 1080;  // 20 × 20 pixels a cell
    std::vector<OverlayDraw> draws{litDraw(lit, OverlayRect{0, 0, 100, 100})};
    EXPECT_TRUE(LitEngine::lightRects(draws, device, W, H).empty());  // nothing registered

    LitPipelineSet set;
    set.surface = lit;
    LitEngine::installShared(device, set);
    // Two draws side by side in one row merge; a plain draw without bounds is ignored.
    draws = {litDraw(lit, OverlayRect{0, 0, 30, 10}), litDraw(plain, std::nullopt),
             litDraw(lit, OverlayRect{40, 0, 30, 10})};
    auto rects = LitEngine::lightRects(draws, device, W, H);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (LitEngine::LightRect{0, 0, 4.0f / 96, 1.0f / 54}));
    // The right and bottom edges mark column 95 and row 53; wholly outside marks nothing.
    draws = {litDraw(lit, OverlayRect{1900, 1070, 500, 500}), litDraw(lit, OverlayRect{2000, 1200, 10, 10})};
    rects = LitEngine::lightRects(draws, device, W, H);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (LitEngine::LightRect{95.0f / 96, 53.0f / 54, 1, 1}));
    // A lit draw without bounds lights the whole frame.
    draws.push_back(litDraw(lit, std::nullopt));
    rects = LitEngine::lightRects(draws, device, W, H);
    EXPECT_EQ(rects, (std::vector<LitEngine::LightRect>{{0, 0, 1, 1}}));
    LitEngine::installShared(device, {});
}

TEST(LitEngine, MaterialsAndPresets) {
    const LitMaterial m = LitEngine::material({1, 0.5f, 0});
    EXPECT_FLOAT_EQ(m[0], 0.094f);
    EXPECT_FLOAT_EQ(m[1], 0.089f);
    EXPECT_FLOAT_EQ(m[22], 0);
    EXPECT_EQ(m[8], 0.95f);
    EXPECT_EQ(m[39], 0.85f);
    EXPECT_EQ(m[10], 0);  // padding
    // The drawing context's named factors are these lanes.
    EXPECT_EQ(m[LitMaterial::innerGlow], 0.85f);
    EXPECT_EQ(m[LitMaterial::outerGlow], 0);
    EXPECT_EQ(m[LitMaterial::tooth], 0.85f);

    const LitMaterial dim = LitEngine::materialScaled({1, 0.5f, 0}, 0.5f);
    EXPECT_FLOAT_EQ(dim[0], 0.047f);
    EXPECT_FLOAT_EQ(dim[5], 0.031f);
    EXPECT_EQ(dim[8], 0.97f);
    EXPECT_EQ(dim[24], 0.45f);
    EXPECT_EQ(dim[38], 0);
    EXPECT_EQ(dim[34], 34);

    const LitMaterial hot = LitEngine::materialWithEmission(m, {0.2f, 0.3f, 0.4f}, 2);
    EXPECT_EQ(hot[28], 0.2f);
    EXPECT_EQ(hot[31], 0);
    EXPECT_EQ(hot[32], 2);
    EXPECT_EQ(hot[33], m[33]);

    const LitMaterial& n = LitEngine::neutralMaterial();
    EXPECT_EQ(n[9], 1);
    EXPECT_EQ(n[35], 0.01f);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(LitEngine::spotPreset()[3], 300);
    EXPECT_EQ(LitEngine::restingFlare().baseRadius, 300);
    EXPECT_EQ(LitEngine::lightPresetAmber().vectors[1][2], 4.5f);
}

TEST(LitEngine, FlareFlashAndReach) {
    const LitEngine::Color4 c{1, 0, 0.5f, 1};
    const auto start = LitEngine::flare(0, 200, 7, c);
    EXPECT_FLOAT_EQ(start.intensity, 1);
    EXPECT_FLOAT_EQ(start.radius, 200 + 300);
    EXPECT_EQ(start.parameter, 7);
    EXPECT_FLOAT_EQ(start.color[0], 0.92f);
    const float k = 200.0f / 900, e0 = 0.1f + 0.03f * k, e1 = 0.27f + 0.13f * k;
    EXPECT_EQ(LitEngine::flare(e0 + e1 + 1e-5f, 200, 7, c), LitEngine::restingFlare());
    EXPECT_EQ(LitEngine::flare(-0.01f, 200, 7, c), LitEngine::restingFlare());
    const auto mid = LitEngine::flare(e0 + e1 / 2, 200, 7, c);
    EXPECT_NEAR(mid.intensity, std::pow(0.5f, 1.6f), 1e-3);

    LitEngine::GlowRecord g;
    g.strength = 0.1f;
    g.rest[5] = 9;
    EXPECT_FLOAT_EQ(LitEngine::flash(g, 0, 2).strength, 2);
    EXPECT_EQ(LitEngine::flash(g, 0.27f, 2), g);
    EXPECT_EQ(LitEngine::flash(g, 0, 2).rest[5], 9);
    EXPECT_EQ(LitEngine::withReach(g, -100).reach, 50);
    EXPECT_EQ(LitEngine::withReach(g, 900).reach, 260);
}

TEST(LitEngine, WhiteBalanceAndLightSwing) {
    using A = std::array<float, 3>;
    EXPECT_EQ(LitEngine::whiteBalanceGains(0), (A{1, 1, 1}));
    EXPECT_EQ(LitEngine::whiteBalanceGains(-2), (A{1, 1, 1}));
    const auto neutral = LitEngine::whiteBalanceGains(1.6f);
    for (float v : neutral) EXPECT_NEAR(v, 1, 1e-6);
    auto gainsFor = [](float xp) {
        const float a = std::pow(xp, 0.4f), c = 0.2126f * a + 0.7152f + 0.0722f / a;
        return A{a / c, 1 / c, 1 / a / c};
    };
    for (auto [x, xp] : {std::pair{0.5f, 0.7f}, std::pair{5.0f, 1.15f}}) {
        const auto g = LitEngine::whiteBalanceGains(x), want = gainsFor(xp);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], want[i], 1e-5) << x;
        EXPECT_NEAR(0.2126f * g[0] + 0.7152f * g[1] + 0.0722f * g[2], 1, 1e-5);  // luminance kept
    }
    EXPECT_EQ(LitEngine::swingLight(false, 1), LitEngine::sceneLightDefault().vectors[0]);
    const auto right = LitEngine::swingLight(true, 0.5f), left = LitEngine::swingLight(true, -0.18f);
    const float len = std::hypot(0.45f, std::hypot(0.62f, 0.68f));
    EXPECT_NEAR(right[0], 0.45f / len, 1e-6);
    EXPECT_NEAR(left[0], -0.45f / len, 1e-6);
    EXPECT_EQ(right[3], 0.55f);
    EXPECT_EQ(LitEngine::scaleColor({0.5f, 1, 2, 1}, 2), (LitEngine::Color4{1, 2, 4, 0}));

    LitEngine::updateFrameLighting({0.2f, 0.3f, 0.4f}, true, 1.6f, true, 0.18f);
    auto lighting = LitEngine::frameLighting();
    EXPECT_EQ(lighting.tint, (std::array<float, 4>{0.2f, 0.3f, 0.4f, 1}));
    EXPECT_EQ(lighting.sceneLight.vectors[0], right);
    EXPECT_EQ(lighting.sceneLight.vectors[1], LitEngine::sceneLightDefault().vectors[1]);
    LitEngine::updateFrameLighting({0.2f, 0.3f, 0.4f}, false, 0, false, 0);
    lighting = LitEngine::frameLighting();
    EXPECT_EQ(lighting.tint, (std::array<float, 4>{1, 1, 1, 0}));
    EXPECT_EQ(lighting.sceneLight, LitEngine::sceneLightDefault());
}

TEST(LitEngine, QuadMapInvertsTheCornersAndFlagsDegenerateQuads) {
    const std::array<std::array<float, 2>, 4> quad{{{100, 40}, {420, 60}, {380, 300}, {90, 260}}};
    const std::array<float, 2> centre{247.5f, 165};
    const auto map = LitEngine::quadMap(quad, centre);
    ASSERT_FALSE(map.degenerate);
    const std::array<std::array<double, 2>, 4> unit{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (size_t i = 0; i < 4; ++i) {
        const double x = quad[i][0] - centre[0], y = quad[i][1] - centre[1];
        const auto& m = map.rows;
        const double w = m[2][0] * x + m[2][1] * y + m[2][2];
        EXPECT_GT(w, 0);
        EXPECT_NEAR((m[0][0] * x + m[0][1] * y + m[0][2]) / w, unit[i][0], 1e-6);
        EXPECT_NEAR((m[1][0] * x + m[1][1] * y + m[1][2]) / w, unit[i][1], 1e-6);
    }
    const auto flat = LitEngine::quadMap({{{0, 0}, {100, 0}, {200, 0}, {50, 0}}}, {0, 0});
    EXPECT_TRUE(flat.degenerate);
    EXPECT_EQ(flat.rows, (std::array<std::array<double, 3>, 3>{}));

    const auto r = LitEngine::orientation(0.3f, -0.2f);
    EXPECT_EQ(r, rotationFromAngles(0.3f, -0.2f));
    EXPECT_NEAR(r[1][1], std::cos(-0.2f), 1e-7);
}

TEST(LitEngine, EnvironmentSwitchParsing) {
    EXPECT_EQ(LitEngine::smallSoftFrom(nullptr), 0.65f);
    EXPECT_EQ(LitEngine::smallSoftFrom("0.5"), 0.5f);
    EXPECT_EQ(LitEngine::smallSoftFrom("1e-1"), 0.1f);
    for (const char* bad : {"", " 0.5", "0.5 ", "0,5", "abc"}) EXPECT_EQ(LitEngine::smallSoftFrom(bad), 0.65f) << bad;
    EXPECT_EQ(LitEngine::toothAmplitude(), LitEngine::toothEnabled() ? 10 : 0);
}

TEST(LitEngine, RoomLightsFourPerFrame) {
    if (overlay::moments::roomLightOff()) GTEST_SKIP() << "FC_ROOM_LIGHT_OFF is set";
    Draw d;
    d.size = {1920, 1080};
    d.s = 0.5f;
    d.o = {100, 40};
    auto& list = overlay::moments::roomLightList();
    LitEngine::addRoomLight(960, 540, 200, 100, {1, 0, 0.5f}, 0.003f, 10.0, d);  // too faint
    for (int i = 0; i < 5; ++i) LitEngine::addRoomLight(960, 540, 200, 100, {1, 0, 0.5f}, 0.7f, 10.0, d);
    auto lights = list.lightsFor(10.1);
    ASSERT_EQ(lights.size(), 4u);  // the fifth is dropped
    EXPECT_FLOAT_EQ(lights[0][0], (960 * 0.5f + 100) / 1920);
    EXPECT_FLOAT_EQ(lights[0][1], (540 * 0.5f + 40) / 1080);
    EXPECT_FLOAT_EQ(lights[0][2], 100.0f / 1920);
    EXPECT_FLOAT_EQ(lights[0][4], 1);
    EXPECT_FLOAT_EQ(lights[0][5], 0.2f);
    EXPECT_FLOAT_EQ(lights[0][7], 0.7f);
    EXPECT_TRUE(list.lightsFor(10.3).empty());  // another frame's lights
    LitEngine::addRoomLight(0, 0, 0, 0, {0, 0, 0}, 1, 11.0, d);  // a new frame empties the list
    lights = list.lightsFor(11.0);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0][2], 0.0001f);
}

}  // namespace
