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
    options.clockPin = [] { return std::optional<double>(100.0); };  // no pacing between the ticks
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

    renderer->tick(false);  // nothing changed: no GPU work, nothing presented
    EXPECT_EQ(renderer->unchangedFrames, 1);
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

namespace {

std::shared_ptr<NativeOverlayRenderer> stillRenderer(std::function<void(NativeOverlayRenderer&, OverlayEncoder&)> scene) {
    NativeOverlayRenderer::Options options;
    options.programWidth = 1920;
    options.clockPin = [] { return std::optional<double>(100.0); };
    options.drawScene = std::move(scene);
    auto renderer = NativeOverlayRenderer::create(OverlayDescriptor{}, 2, 60.0, true, options);
    if (renderer) renderer->teardown();
    return renderer;
}

void solidQuad(NativeOverlayRenderer& r, OverlayEncoder& e, float x0, float y0, std::array<float, 4> c) {
    const float size[2] = {1920, 1080};
    auto v = overlay_test::quad(x0, y0, x0 + 100, y0 + 100, c);
    e.setRenderPipelineState(r.solidPSO);
    e.setVertexBytes(v.data(), v.size() * sizeof v[0], 0);
    e.setVertexBytes(size, sizeof size, 1);
    e.drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, 6);
}

}  // namespace

TEST(NativeOverlayRendererPartialRedraw, PartialFramesMatchAFullRedrawOnTheGPU) {
    auto movingX = std::make_shared<float>(100);
    auto renderer = stillRenderer([movingX](NativeOverlayRenderer& r, OverlayEncoder& e) {
        solidQuad(r, e, 1500, 800, {0, 0, 0.5f, 0.5f});  // translucent, premultiplied
        solidQuad(r, e, *movingX, 100, {0.3f, 0.6f, 0, 0.6f});
        solidQuad(r, e, *movingX + 30, 130, {0.9f, 0, 0, 0.9f});
    });
    if (!renderer) GTEST_SKIP() << "no overlay renderer (no GPU context)";
    if (!renderer->comparePSO) GTEST_SKIP() << "no compare kernel";
    renderer->tick(true);
    for (float x : {160.f, 420.f, 421.f, 1200.f}) {
        *movingX = x;
        const auto before = NativeOverlayRenderer::partialRedrawTotals();
        renderer->tick(false);
        ASSERT_EQ(NativeOverlayRenderer::partialRedrawTotals().partialFrames, before.partialFrames + 1) << x;
        // The verification encodes into its own buffer here: the same
        // recorded draws redrawn in full and compared texel by texel.
        auto buffer = renderer->context->commandQueue->makeCommandBuffer();
        renderer->verifyPartialRedraw(renderer->lastDraws, *buffer);
        ASSERT_TRUE(renderer->verifyRender && renderer->verifyPresent && renderer->verifyCount);
        buffer->commit();
        buffer->waitUntilCompleted();
        ASSERT_EQ(buffer->status(), platform::gpu::CommandBufferStatus::completed) << buffer->errorText();
        const auto after = NativeOverlayRenderer::partialRedrawTotals();
        EXPECT_EQ(after.verifiedFrames, before.verifiedFrames + 1) << x;
        EXPECT_EQ(after.differingTexels, before.differingTexels) << x;
    }
    // The check does see a difference: compared with an empty frame, every
    // drawn texel differs.
    const auto before = NativeOverlayRenderer::partialRedrawTotals();
    auto buffer = renderer->context->commandQueue->makeCommandBuffer();
    renderer->verifyPartialRedraw({}, *buffer);
    buffer->commit();
    buffer->waitUntilCompleted();
    const auto after = NativeOverlayRenderer::partialRedrawTotals();
    EXPECT_EQ(after.verifiedDiffered, before.verifiedDiffered + 1);
    EXPECT_GT(after.differingTexels - before.differingTexels, 3 * 200 * 200);
}

// A full redraw filters only the tiles its draws touch: the picture must be
// the whole-surface downsample, and what an earlier frame drew elsewhere
// must be gone.
TEST(NativeOverlayRendererPartialRedraw, FullRedrawsFilterOnlyDrawnTilesAndClearTheRest) {
    auto movingX = std::make_shared<float>(100);
    auto renderer = stillRenderer([movingX](NativeOverlayRenderer& r, OverlayEncoder& e) {
        solidQuad(r, e, *movingX + 0.5f, 100.25f, {0.3f, 0.6f, 0, 0.6f});  // edges inside texel blocks
        solidQuad(r, e, 1790, 960, {0.9f, 0, 0, 0.9f});                    // across the last tiles
    });
    if (!renderer) GTEST_SKIP() << "no overlay renderer (no GPU context)";
    if (!renderer->comparePSO) GTEST_SKIP() << "no compare kernel";
    renderer->tick(true);
    *movingX = 1200;
    renderer->tick(true);
    const auto image = overlay_test::readSurface(*renderer->context->presentSurface);
    EXPECT_EQ(overlay_test::pixel(image, 150, 150)[3], 0);   // the old place is cleared
    EXPECT_GT(overlay_test::pixel(image, 1250, 150)[3], 100);

    const auto before = NativeOverlayRenderer::partialRedrawTotals();
    auto buffer = renderer->context->commandQueue->makeCommandBuffer();
    renderer->verifyPartialRedraw(renderer->lastDraws, *buffer);
    buffer->commit();
    buffer->waitUntilCompleted();
    const auto after = NativeOverlayRenderer::partialRedrawTotals();
    EXPECT_EQ(after.verifiedFrames, before.verifiedFrames + 1);
    EXPECT_EQ(after.differingTexels, before.differingTexels);
}

TEST(NativeOverlayRendererPartialRedraw, FirstFrameIsFullThenUnchangedFramesCountUntilTheStatisticsLine) {
    auto renderer = stillRenderer([](NativeOverlayRenderer& r, OverlayEncoder& e) {
        solidQuad(r, e, 10, 10, {1, 1, 1, 1});
    });
    if (!renderer) GTEST_SKIP() << "no overlay renderer (no GPU context)";
    // Construction drew the first frame in full.
    EXPECT_TRUE(renderer->renderTargetValid);
    EXPECT_EQ(renderer->fullFrames, 1);
    const auto draws = renderer->lastDraws;
    auto buffer = renderer->context->commandQueue->makeCommandBuffer();
    platform::gpu::RenderPassDescriptor pass;
    pass.colorAttachment.texture = renderer->context->renderTexture;
    for (int i = 0; i < 598; ++i) {
        const auto damage = renderer->replayScene(draws, pass, *buffer);
        ASSERT_TRUE(damage && damage->empty());
    }
    EXPECT_EQ(renderer->unchangedFrames, 598);
    renderer->replayScene(draws, pass, *buffer);  // the 600th frame: the line is logged, the counts restart
    EXPECT_EQ(renderer->unchangedFrames, 0);
    EXPECT_EQ(renderer->fullFrames, 0);
}

TEST(NativeOverlayRendererPartialRedraw, PresentRegionHalvesEachEdge) {
    EXPECT_EQ(NativeOverlayRenderer::presentRegion({8, 12, 40, 4}), (std::array<std::int64_t, 4>{4, 6, 20, 2}));
    EXPECT_EQ(NativeOverlayRenderer::presentRegion({4, 4, 1, 1}), (std::array<std::int64_t, 4>{2, 2, 0, 0}));
}

TEST(NativeOverlayRendererPartialRedraw, FragmentAndComputeDownsamplesAgree) {
    auto renderer = stillRenderer([](NativeOverlayRenderer& r, OverlayEncoder& e) {
        solidQuad(r, e, 100.25f, 100.5f, {0, 0, 0.5f, 0.5f});  // edges across texel blocks: mixed blocks
        solidQuad(r, e, 130.75f, 120.25f, {0.3f, 0.6f, 0, 0.6f});
        solidQuad(r, e, 900, 500, {1, 1, 1, 1});
    });
    if (!renderer) GTEST_SKIP() << "no overlay renderer (no GPU context)";
    if (!renderer->linearDownsampleFragmentPSO || !renderer->linearDownsamplePSO)
        GTEST_SKIP() << "one of the downsample pipelines is missing";
    auto& present = *renderer->context->presentPixelBuffer;
    renderer->tick(true);
    const auto viaFragment = overlay_test::readSurface(present);
    renderer->linearDownsampleFragmentPSO = nullptr;
    renderer->tick(true);
    const auto viaCompute = overlay_test::readSurface(present);
    int worst = 0, drawn = 0;
    for (int y = 0; y < viaCompute.height; ++y)
        for (int x = 0; x < viaCompute.width; ++x) {
            const auto a = overlay_test::pixel(viaFragment, x, y), b = overlay_test::pixel(viaCompute, x, y);
            if (b[3] > 0) ++drawn;
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
        }
    EXPECT_GT(drawn, 3 * 90 * 90);
    EXPECT_LE(worst, 1);
}
