// Frames redrawn only where they changed, through the real GPU path.
#include <gtest/gtest.h>

#include "overlay/renderer/native_overlay_renderer.h"
#include "overlay_gpu_fixture.h"

TEST(NativeOverlayRendererPartialRedraw, SkipsUnchangedFramesAndRedrawsOnlyTheChange) {
    struct Scene {
        float movingX = 100;
        std::array<float, 4> color{1, 0, 0, 1};
    };
    auto scene = std::make_shared<Scene>();
    NativeOverlayRenderer::Options options;
    options.programWidth = 1920;
    options.drawScene = [scene](NativeOverlayRenderer& r, OverlayEncoder& e) {
        const float size[2] = {1920, 1080};
        auto quadAt = [&](float x0, float y0, std::array<float, 4> c) {
            auto v = overlay_test::quad(x0, y0, x0 + 100, y0 + 100, c);
            e.setRenderPipelineState(r.solidPSO);
            e.setVertexBytes(v.data(), v.size() * sizeof v[0], 0);
            e.setVertexBytes(size, sizeof size, 1);
            e.drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, 6);
        };
        quadAt(1500, 800, {0, 0, 1, 1});  // never changes
        quadAt(scene->movingX, 100, scene->color);
    };
    auto renderer = NativeOverlayRenderer::create(OverlayDescriptor{}, 2, 60.0, true, options);
    ASSERT_TRUE(renderer);
    renderer->displayLink->pause();
    renderer->tick(true);
    auto& present = *renderer->context->presentSurface;
    const auto seed = present.seed();

    renderer->tick(false);  // nothing changed: skipped, nothing read back
    {
        std::lock_guard guard(renderer->diagLock);
        EXPECT_EQ(renderer->redrawSkipped, 1u);
    }
    EXPECT_EQ(present.seed(), seed);

    scene->movingX = 400;
    scene->color = {0, 1, 0, 1};
    renderer->tick(false);
    auto image = overlay_test::readSurface(present);
    overlay_test::savePng(image, "partial_redraw.png");
    EXPECT_EQ(overlay_test::pixel(image, 150, 150)[3], 0);    // the old place is cleared
    EXPECT_GT(overlay_test::pixel(image, 450, 150)[1], 200);  // green at the new place (BGRA)
    EXPECT_GT(overlay_test::pixel(image, 1550, 850)[0], 200); // the untouched quad survives
    EXPECT_NE(present.seed(), seed);
    renderer->teardown();
}
