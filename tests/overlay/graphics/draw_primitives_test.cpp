#include "overlay/graphics/draw.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/model/render_state.h"
#include "overlay/engine/lit_engine.h"
#include "overlay/engine/overlay_colors.h"
#include "overlay/graphics/pot_bar.h"
#include "overlay/graphics/text_sprites.h"
#include "tests/overlay/graphics/graphics_gpu_fixture.h"

namespace {

using graphics_test::SkinScope;
using graphics_test::Target;

std::shared_ptr<platform::gpu::Device> device() {
    auto d = MetalRenderContext::systemDefaultDevice();
    EXPECT_TRUE(d.ok());
    return d.ok() ? *d : nullptr;
}

struct Recording {
    RecordingOverlayEncoder enc{device(), {}, 1920, 1080};
    Draw draw;
    Recording() {
        draw.enc = &enc;
        draw.size = {1920, 1080};
        draw.s = 1;
        auto target = Target::make();
        draw.solid = target->solid, draw.textured = target->textured, draw.styled = target->styled;
        keep = std::move(target);
    }
    std::unique_ptr<Target> keep;
    PlateStyle lastPlate() const {
        PlateStyle p;
        const auto& bytes = enc.draws.back().fragmentBytes.at(0);
        EXPECT_EQ(bytes.size(), sizeof p);
        std::memcpy(&p, bytes.data(), sizeof p);
        return p;
    }
};

TEST(DrawPrimitives, SportsColourRemapIsExactOnRgbAndKeepsAlpha) {
    Draw d;
    OverlayColor green = OverlayColors::winGreen80;
    green.a = 0.3f;
    EXPECT_EQ(d.sportsColor(green), green);
    d.sportsFinish = true;
    EXPECT_EQ(d.sportsColor(green), (OverlayColor{0.10f, 0.62f, 0.34f, 0.3f}));
    OverlayColor off = green;
    off.g = std::nextafter(off.g, 1.0f);
    EXPECT_EQ(d.sportsColor(off), off);
    SkinScope halloween(OverlaySkin::halloween);
    OverlayColor dark = SkinTheme::current().sheet.metalDarkBottom;
    EXPECT_EQ(d.sportsColor(dark), (OverlayColor{0.12f, 0.21f, 0.33f, dark.a}));
}

TEST(DrawPrimitives, ThresholdsSweepAndMetalPlate) {
    Recording r;
    const OverlayColor fill{0.2f, 0.3f, 0.4f, 1}, clear{0, 0, 0, 0};
    Draw::PlateExtras x;
    x.opacity = 0.005f;
    r.draw.styledPlate(100, 100, 200, 40, 0, fill, fill, 8, clear, 0, clear, 0, 0, 0, x);
    r.draw.styledPlate(100, 100, 0.5f, 40, 0, fill, fill, 8, clear, 0, clear, 0, 0, 0);
    r.draw.glow(100, 100, 40, fill, 0.005f);
    EXPECT_TRUE(r.enc.draws.empty());
    x.opacity = 0.0051f;
    r.draw.styledPlate(100, 100, 200, 40, 0, fill, fill, 8, clear, 0, clear, 0, 0, 0, x);
    ASSERT_EQ(r.enc.draws.size(), 1u);
    EXPECT_EQ(r.enc.draws[0].count, 6u);
    EXPECT_EQ(r.lastPlate().anim[0], -1e9f);  // no sweep

    auto sweepAt = [&](float phase, bool reversed) {
        Draw::PlateExtras e;
        e.sweepPhase = phase;
        e.sweepReversed = reversed;
        r.draw.styledPlate(100, 100, 200, 40, 0, fill, fill, 8, clear, 0, clear, 0, 0, 0, e);
        return r.lastPlate().anim[0];
    };
    EXPECT_EQ(sweepAt(0, false), -1e9f);
    EXPECT_EQ(sweepAt(1, false), -1e9f);
    EXPECT_FLOAT_EQ(sweepAt(0.25f, true), sweepAt(0.75f, false));

    // Sports look: the metal fill becomes a metal plate from 120 × 30 up.
    r.draw.sportsFinish = true;
    const OverlayColor metal = SkinTheme::current().sheet.metalDarkTop;
    r.enc.draws.clear();
    r.draw.styledPlate(500, 500, 119, 40, 0, metal, metal, 8, clear, 0, clear, 0, 0, 0);
    ASSERT_EQ(r.enc.draws.size(), 1u);
    EXPECT_EQ(r.lastPlate().relief[1], 0);
    Draw::PlateExtras chamfered;
    chamfered.chamfer = 6;
    r.enc.draws.clear();
    r.draw.styledPlate(500, 500, 120, 40, 0, metal, metal, 8, clear, 0, clear, 0, 0.1f, 0.1f, chamfered);
    ASSERT_EQ(r.enc.draws.size(), 3u);  // the plate, the shade band and the lip
    PlateStyle p;
    std::memcpy(&p, r.enc.draws[0].fragmentBytes.at(0).data(), sizeof p);
    EXPECT_FLOAT_EQ(p.relief[0], 0.7f);
    EXPECT_FLOAT_EQ(p.relief[1], 0.34f);
    EXPECT_FLOAT_EQ(p.glow[3], 0.42f);  // the navy glow
    EXPECT_EQ(p.shape[0], 2);
}

TEST(DrawPrimitives, LitPanelsNeedTheSurfacePipelineAndASoundQuad) {
    Recording r;
    LitMaterial m;
    m.values[LitMaterial::outerGlow] = 1;
    m.values[LitMaterial::firstScalar] = 0.5f;
    r.draw.slantedLitPanel(m, 100, 400, 100, 200, 1, 0.2f, 10, 20, 1);
    EXPECT_TRUE(r.enc.draws.empty());  // no lit pipeline for the device

    LitPipelineSet lit;
    lit.surface = r.draw.solid;
    LitEngine::installShared(r.enc.device(), lit);
    r.draw.slantedLitPanel(m, 100, 400, 100, 200, 1, 0.2f, 10, 20, 1);
    ASSERT_EQ(r.enc.draws.size(), 1u);
    EXPECT_EQ(r.enc.draws[0].fragmentBytes.at(0).size(), 544u);
    LitPanelBlock block;
    std::memcpy(&block, r.enc.draws[0].fragmentBytes.at(0).data(), sizeof block);
    EXPECT_EQ(block[4][2], 2);  // the slanted kind
    EXPECT_FLOAT_EQ(block[21][1], 5);
    // The enlarged quad reaches the fringe past the panel: 80 + 0.25 × |(10, 20)| + 3.
    ASSERT_TRUE(r.enc.draws[0].bounds);
    EXPECT_LT(r.enc.draws[0].bounds->x, 100 - 80);

    r.enc.draws.clear();
    r.draw.litPanel(m, 0, 100, 100.4f, 960, 1, 0, 1, 890, 10, 200, 0, 1);  // 0.4 wide
    r.draw.litPanel(m, 0, 100, 300, 960, 1, 0, 1, 890, 10, 200, 0, 0.004f);
    r.draw.shadedQuad({{0, 0}, {1, 0}, {2, 0}}, {{1, 1, 1, 1}}, 1);
    EXPECT_TRUE(r.enc.draws.empty());
    // Panels on both sides of the centre turn as mirror images.
    r.draw.litPanel(m, 0, 100, 300, 960, 1, 0, 1, 890, 10, 200, 0.3f, 1);
    r.draw.litPanel(m, 0, 1620, 1820, 960, 1, 0, 1, 890, 10, 200, 0.3f, 1);
    ASSERT_EQ(r.enc.draws.size(), 2u);
    LitPanelBlock left, right;
    std::memcpy(&left, r.enc.draws[0].fragmentBytes.at(0).data(), sizeof left);
    std::memcpy(&right, r.enc.draws[1].fragmentBytes.at(0).data(), sizeof right);
    EXPECT_FLOAT_EQ(left[5][2], -right[5][2]);
    LitEngine::installShared(r.enc.device(), {});
}

TEST(DrawPrimitives, WarpSqueezesOnlyAwayFromTheCentre) {
    Recording r;
    ArenaWarp w;
    w.edgeScale = 0.5f;
    w.lift = 100;
    r.draw.warpedBand(0, 960, 1850, 0, 100, {OverlayColor{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}, w);
    ASSERT_EQ(r.enc.draws.size(), 1u);
    std::vector<QuadVertex> v(6);
    std::memcpy(v.data(), r.enc.draws[0].vertexBytes.at(0).data(), 192);
    EXPECT_FLOAT_EQ(v[2].y, 200);  // (960, 100): k = 1
    EXPECT_FLOAT_EQ(v[4].y, 150);  // (1850, 100): squeezed by edgeScale
}

void drawScene(Draw& d, const RenderState& state) {
    const auto& sheet = SkinTheme::current().sheet;
    const auto& l = PotBar::chooseLayout(state, 1920, 1080);
    auto c = [](const OverlayColor& x) { return x; };
    d.shadedQuad({l.trapNW, l.trapNE, l.trapSE, l.trapSW},
                 {c(sheet.metalLightTop), c(sheet.metalLightTop), c(sheet.metalLightBottom), c(sheet.metalLightBottom)}, 1);
    d.shadedQuad({l.hatchNW, l.hatchNE, l.hatchSE, l.hatchSW},
                 {c(sheet.metalDarkTop), c(sheet.metalDarkTop), c(sheet.metalDarkBottom), c(sheet.metalDarkBottom)}, 1);
    auto text = [&](const std::string& s, double size, float x, bool rightAligned) {
        auto g = d.makeTextSprite(s, packColorARGB32(sheet.gold), std::nullopt, float(size), 0, true);
        if (!g) return;
        const float left = rightAligned ? x - float(g->width) : x;
        d.drawSprite(*g, left, l.textCenterY - float(g->height) / 2, 1, 1);
    };
    text("POT", l.labelSize, l.labelLeftX, false);
    text("12.5K", l.valueSize, l.valueLeftX, false);
    text(*PotBar::blindsOrAnteText(true, false, state), l.blindsSize, l.blindsRightX, true);

    d.fillDisc(200, 200, 80, {0.9f, 0.2f, 0.2f, 1});
    d.glow(500, 200, 90, OverlayColors::gold, 1);
    Draw::PlateExtras sweep;
    sweep.sweepPhase = 0.4f;
    d.styledPlate(900, 200, 360, 90, 24, {0.16f, 0.22f, 0.3f, 1}, {0.05f, 0.07f, 0.1f, 1}, 14,
                  {1, 1, 1, 0.5f}, 2, {0.95f, 0.76f, 0.3f, 0.8f}, 18, 0.6f, 0.4f, sweep);
    EquityMoments::Seat player;
    player.name = "  ada";
    d.avatarDisc(player, 1300, 200, 80, 1);
    d.playerPortrait(player, std::nullopt, {1, 1, 1, 1}, 1600, 520, 400, 1080, 1, 0, 0, 0, false);
}

TEST(DrawPrimitives, RendersThePotBarAndPrimitivesPerSkin) {
    auto target = Target::make();
    if (!target) GTEST_SKIP() << "no GPU context could be made: the pot bar cannot be rendered";
    RenderState state;
    state.smallBlind = 500;
    state.bigBlind = 1000;
    state.board = {"As", "Kd", "7h", "", ""};
    std::map<std::string, platform::image::BgraImage> images;
    for (auto skin : {OverlaySkin::standard, OverlaySkin::halloween}) {
        SkinScope scope(skin);
        // The avatar's initial is made off the frame: the first frame lacks it, a later one has it.
        target->render([&](Draw& d) { drawScene(d, state); });
        for (int i = 0; i < 500 && target->text->hasPendingWork(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto image = target->render([&](Draw& d) { drawScene(d, state); });
        const std::string name = skin == OverlaySkin::halloween ? "halloween" : "standard";
        overlay_test::savePng(image, "graphics_primitives_" + name + ".png");
        // The disc's centre at (200, 200) design points is opaque red.
        auto disc = overlay_test::pixel(image, 200 / 3, 200 / 3);
        EXPECT_GT(disc[2], 200);
        EXPECT_LT(disc[1], 80);
        // The glow is brightest at its centre and fades out.
        EXPECT_GT(overlay_test::pixel(image, 500 / 3, 200 / 3)[2], overlay_test::pixel(image, 500 / 3 + 25, 200 / 3)[2]);
        // The avatar's initial "A" draws white pixels inside the disc.
        int bright = 0;
        for (int y = 45; y < 90; ++y)
            for (int x = 410; x < 455; ++x) bright += overlay_test::pixel(image, x, y)[1] > 200;
        EXPECT_GT(bright, 10) << name;
        // The pot bar's texts draw gold over the hatch.
        int gold = 0;
        for (int y = 330; y < 350; ++y)
            for (int x = 465; x < 640; ++x) {
                auto p = overlay_test::pixel(image, x, y);
                gold += p[2] > 150 && p[0] < 120;
            }
        EXPECT_GT(gold, 20) << name;
        images[name] = image;
    }
    // The skins colour the hatch differently.
    EXPECT_NE(overlay_test::pixel(images["standard"], 455, 345), overlay_test::pixel(images["halloween"], 455, 345));
}

}  // namespace
