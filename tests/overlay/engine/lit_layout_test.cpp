#include "overlay/engine/lit_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "overlay/engine/lit_engine.h"
#include "tests/overlay/engine/overlay_test_support.h"

namespace {

using LitLayout::Surface;

Surface box(float x0, float y0, float x1, float y1) {
    Surface s;
    s.nw = {x0, y0}, s.ne = {x1, y0}, s.se = {x1, y1}, s.sw = {x0, y1};
    s.size = {x1 - x0, y1 - y0};
    return s;
}

TEST(LitLayout, SurfaceContainment) {
    Surface plain = box(0, 0, 100, 40);
    EXPECT_TRUE(plain.contains(50, 20));
    EXPECT_TRUE(plain.contains(100, 20));  // on an edge
    EXPECT_TRUE(plain.contains(0, 0));
    EXPECT_FALSE(plain.contains(100.01f, 20));
    // The reverse winding works too.
    Surface reversed = plain;
    std::swap(reversed.ne, reversed.nw);
    std::swap(reversed.se, reversed.sw);
    EXPECT_TRUE(reversed.contains(50, 20));

    // A 20 × 20 chamfer at the top-right corner (cutY 0: 45°); the chamfer
    // line runs through (80, 0) and (100, 20); its outward normal is (1, −1)/√2.
    Surface cut = plain;
    cut.cut = {0, 20, 0, 0};
    const float r2 = std::sqrt(2.0f);
    auto beyond = [&](float distance) { return std::array<float, 2>{90 + distance / r2, 10 - distance / r2}; };
    EXPECT_TRUE(cut.contains(beyond(0.4f)[0], beyond(0.4f)[1]));
    EXPECT_FALSE(cut.contains(beyond(0.6f)[0], beyond(0.6f)[1]));
    EXPECT_TRUE(cut.contains(50, 1));
    // cutY 10 with cut 20: the line through (80, 0) and (100, 10).
    cut.cutY = {0, 10, 0, 0};
    EXPECT_TRUE(cut.contains(99, 11));
    EXPECT_FALSE(cut.contains(99, 8));
    EXPECT_TRUE(cut.contains(81, 0.2f));

    // A slanted, cut panel whose nw, ne and sw are collinear contains nothing.
    Surface flat;
    flat.nw = {0, 0}, flat.ne = {100, 0}, flat.sw = {50, 0}, flat.se = {100, 0.0001f};
    flat.size = {100, 40};
    flat.cut = {5, 0, 0, 0};
    EXPECT_FALSE(flat.contains(60, 0));
}

TEST(LitLayout, FloatingTextIsReportedPerFrame) {
    LitLayout::Check off(false);
    off.recordSurface(box(0, 0, 10, 10));
    off.recordWord({{{0, 0}, {30, 0}, {30, 10}, {0, 10}}}, 10, nullptr);
    EXPECT_FALSE(off.check());
    EXPECT_EQ(off.frameNumber(), 0);  // the check does not even count

    LitLayout::Check check(true);
    auto device = overlay_test::device();
    ASSERT_TRUE(device);
    platform::gpu::TextureDescriptor d;
    d.width = d.height = 4;
    d.usage = platform::gpu::textureUsageShaderRead;
    std::shared_ptr<platform::gpu::Texture> glyph = *device->makeTexture(d);
    check.noteText(glyph, "RIVER", 0.1f);

    // Inside one panel: nothing.
    check.recordSurface(box(0, 0, 300, 60));
    check.recordWord({{{10, 10}, {100, 10}, {100, 50}, {10, 50}}}, 40, glyph);
    EXPECT_FALSE(check.check());
    EXPECT_EQ(check.frameNumber(), 1);

    // Overhanging the panel by a third: the 0.82 and 0.98 columns of the three rows.
    check.recordSurface(box(0, 0, 200, 60));
    check.recordWord({{{0, 10}, {300, 10}, {300, 50}, {0, 50}}}, 40, glyph);
    // A texture never noted: "?", sampled at the baseline 0.8.
    check.recordWord({{{400, 10}, {500, 10}, {500, 50}, {400, 50}}}, 40, nullptr);
    const auto report = check.check();
    ASSERT_TRUE(report);
    EXPECT_EQ(*report,
              "[LitLayout] FLOATING TEXT frame 2: 'RIVER' (6 of 21 points off any panel), '?' (21 of 21 points off any "
              "panel)");
    // The lists were emptied: the next frame is clean.
    EXPECT_FALSE(check.check());
    EXPECT_EQ(check.frameNumber(), 3);

    // Panels passed from outside count as the frame's panels too; a baseline of
    // 0.1 samples all rows at 0.05 of the height.
    check.recordWord({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, 100, glyph);
    EXPECT_FALSE(check.check({box(0, 0, 100, 6)}));
}

TEST(LitLayout, SwitchedOffByDefault) {
    if (LitEngine::layoutCheckEnabled()) GTEST_SKIP() << "FC_LIT_LAYOUT_CHECK is set";
    LitLayout::recordSurface(box(0, 0, 1, 1));
    LitLayout::check();
    EXPECT_EQ(LitLayout::shared().frameNumber(), 0);
}

}  // namespace
