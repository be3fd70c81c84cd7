#include "overlay/renderer/native_overlay_renderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "overlay/renderer/overlay_shader_library.h"
#include "tests/overlay/renderer/overlay_gpu_fixture.h"

namespace {

using namespace platform::gpu;
using overlay::board::SkinShaderColors;

SkinShaderColors halloweenColors() {
    SkinShaderColors c;
    c.skinName = "halloween";
    const unsigned char base[3] = {0x0D, 0x08, 0x06}, l15[3] = {0x2A, 0x14, 0x08}, l05[3] = {0x3E, 0x1D, 0x0A};
    std::memcpy(c.hatchBase, base, 3);
    std::memcpy(c.hatchLine15, l15, 3);
    std::memcpy(c.hatchLine05, l05, 3);
    const float cyan[3] = {1, 0.36078f, 0}, magenta[3] = {1, 0.82353f, 0.22745f};
    std::memcpy(c.ringCyan, cyan, sizeof cyan);
    std::memcpy(c.ringMagenta, magenta, sizeof magenta);
    return c;
}

TEST(OverlayShaderLibrary, CompilesWithEveryNamedFunction) {
    auto device = MetalRenderContext::systemDefaultDevice();
    ASSERT_TRUE(device.ok()) << device.error();
    const std::string source = NativeOverlayRenderer::shaderSource(2, 1, {halloweenColors()});
    auto library = (*device)->makeLibrary(source);
    ASSERT_TRUE(library.ok()) << library.error();
    for (const auto& name : overlay::renderer::overlayShaderEntryNames())
        EXPECT_TRUE((*library)->hasFunction(name)) << name;
    for (const auto& name : overlay::renderer::overlayShaderHelperNames())
        EXPECT_NE(source.find(name), std::string::npos) << name;
    EXPECT_TRUE((*library)->hasFunction("diagHatchFragment_halloween"));
    EXPECT_TRUE((*library)->hasFunction("neonRingFragment_halloween"));
    EXPECT_NE(source.find("const float kRenderScale = 2.0"), std::string::npos);
    EXPECT_NE(source.find(overlay::renderer::kSkinVariantsMarker), std::string::npos);

    SkinShaderColors house;
    house.skinName = "quiet";
    std::memcpy(house.hatchBase, overlay::renderer::HouseShaderColors::hatchBase, 3);
    std::memcpy(house.hatchLine15, overlay::renderer::HouseShaderColors::hatchLine15, 3);
    std::memcpy(house.hatchLine05, overlay::renderer::HouseShaderColors::hatchLine05, 3);
    std::memcpy(house.ringCyan, overlay::renderer::HouseShaderColors::neonCyan, sizeof house.ringCyan);
    std::memcpy(house.ringMagenta, overlay::renderer::HouseShaderColors::neonMagenta, sizeof house.ringMagenta);
    EXPECT_EQ(overlay::board::skinShaderVariants({house}).find("_quiet"), std::string::npos);
}

TEST(NativeOverlayRenderer, SurfaceSizesPerDescriptorAndProgram) {
    const OverlayDescriptor landscape{}, portrait = OverlayDescriptor::shortsDefault();
    auto s = NativeOverlayRenderer::sizesFor(landscape, 2, 3840);
    EXPECT_EQ(s.presentScale, 2);
    EXPECT_EQ(s.renderScale, 4);
    s = NativeOverlayRenderer::sizesFor(landscape, 2, 1280);
    EXPECT_EQ(s.presentScale, 1);
    EXPECT_EQ(s.renderScale, 2);
    s = NativeOverlayRenderer::sizesFor(portrait, 1, 3840);
    EXPECT_EQ(s.logicalWidth, 1080);
    EXPECT_EQ(s.logicalHeight, 1920);
    EXPECT_EQ(s.renderScale, 1);
}

TEST(NativeOverlayRenderer, LandscapeAndVerticalAreMadePausedResumedAndTornDown) {
    const auto before = NativeOverlayRenderer::liveRendererCount();
    NativeOverlayRenderer::Options options;
    options.programWidth = 1920;
    options.skinColors = {halloweenColors()};
    auto landscape = NativeOverlayRenderer::create(OverlayDescriptor{}, 2, 60.0, true, options);
    ASSERT_TRUE(landscape);
    EXPECT_EQ(landscape->context->renderWidth, 3840);
    EXPECT_EQ(landscape->context->presentWidth(), 1920);
    EXPECT_TRUE(landscape->linearDownsamplePSO);
    EXPECT_TRUE(landscape->comparePSO && landscape->clearPSO && landscape->supernovaFallPSO);
    EXPECT_EQ(landscape->diagHatchSkinPSOs.count(OverlaySkin::halloween), 1u);
    EXPECT_EQ(landscape->neonRingSkinPSOs.count(OverlaySkin::halloween), 1u);
    EXPECT_GE(landscape->renderedFrameCount.load(), 1u);  // the first frame is drawn at once
    ASSERT_TRUE(landscape->targetFrameInterval);
    EXPECT_DOUBLE_EQ(*landscape->targetFrameInterval, 1.0 / 60);

    auto vertical = NativeOverlayRenderer::create(OverlayDescriptor::shortsDefault(), 1, 30.0, false, options);
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->context->renderWidth, 1080);
    EXPECT_EQ(vertical->context->renderHeight, 1920);
    EXPECT_FALSE(vertical->linearDownsamplePSO);  // supersample 1: no 2x downsample
    EXPECT_EQ(NativeOverlayRenderer::liveRendererCount(), before + 2);

    // Paused: clock ticks draw nothing, forced ones still do.
    vertical->renderingPaused = true;
    vertical->displayLink->pause();
    const auto frames = vertical->renderedFrameCount.load();
    vertical->tick(false);
    EXPECT_EQ(vertical->renderedFrameCount.load(), frames);
    vertical->tick(true);
    EXPECT_EQ(vertical->renderedFrameCount.load(), frames + 1);
    vertical->resume();
    EXPECT_FALSE(vertical->renderingPaused);
    EXPECT_FALSE(vertical->lastRenderedState);
    EXPECT_TRUE(vertical->displayLink->isActive());

    landscape->teardown();
    EXPECT_FALSE(landscape->displayLink->isActive());
    vertical->teardown();
    landscape.reset();
    vertical.reset();
    EXPECT_EQ(NativeOverlayRenderer::liveRendererCount(), before);
}

TEST(NativeOverlayRenderer, PipelinesDrawThroughTheRenderTargetIntoThePresentSurface) {
    NativeOverlayRenderer::Options options;
    options.programWidth = 1920;
    auto renderer = NativeOverlayRenderer::create(OverlayDescriptor{}, 2, 60.0, true, options);
    ASSERT_TRUE(renderer);
    renderer->teardown();
    auto& ctx = *renderer->context;
    auto buffer = ctx.commandQueue->makeCommandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment = {ctx.renderTexture, 0, LoadAction::clear, StoreAction::store, {0, 0, 0, 0}};
    DirectOverlayEncoder e(ctx.device, buffer->makeRenderCommandEncoder(pass));
    const float size[2] = {1920, 1080};
    auto draw = [&](const NativeOverlayRenderer::PSO& pso, float x0, float y0, float x1, float y1,
                    std::array<float, 4> color) {
        auto v = overlay_test::quad(x0, y0, x1, y1, color);
        e.setRenderPipelineState(pso);
        e.setVertexBytes(v.data(), v.size() * sizeof v[0], 0);
        e.setVertexBytes(size, sizeof size, 1);
        e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    };
    draw(renderer->diagHatchPSO, 0, 0, 1920, 1080, {1, 1, 1, 1});
    const float circle[3] = {100, 100, 100};  // equal half extents and radius: a circle
    e.setFragmentBytes(circle, sizeof circle, 0);
    draw(renderer->sdfRoundedRectPSO, 200, 200, 400, 400, {1, 0, 0, 1});
    const float clipRect[4] = {1000, 300, 200, 100}, clipRadius = 30;
    e.setFragmentBytes(clipRect, sizeof clipRect, 2);
    e.setFragmentBytes(&clipRadius, sizeof clipRadius, 3);
    draw(renderer->solidRoundedClipPSO, 700, 100, 1300, 500, {0, 1, 0, 1});
    const float plate[4] = {250, 60, 20, 40};
    e.setFragmentBytes(plate, sizeof plate, 0);
    draw(renderer->brandPlatePSO, 1350, 700, 1850, 820, {0.2f, 0.4f, 0.9f, 1});
    const float shadow[4] = {100, 50, 12, 10}, bbox[2] = {140, 90}, offset[2] = {0, 0};
    e.setFragmentBytes(shadow, sizeof shadow, 0);
    e.setFragmentBytes(bbox, sizeof bbox, 1);
    e.setFragmentBytes(offset, sizeof offset, 2);
    draw(renderer->shadowRoundedRectPSO, 160, 660, 440, 840, {0, 0, 0, 0.8f});
    e.real().endEncoding();
    auto compute = buffer->makeComputeCommandEncoder();
    compute->setComputePipelineState(renderer->linearDownsamplePSO);
    compute->setTexture(ctx.renderTexture, 0);
    compute->setTexture(ctx.presentTexture, 1);
    const uint32_t origin[2] = {0, 0}, limit[2] = {1920, 1080}, carry = 0;
    compute->setBytes(origin, sizeof origin, 0);
    compute->setBytes(limit, sizeof limit, 1);
    compute->setBytes(&carry, sizeof carry, 2);
    compute->dispatchThreadgroups({1920 / 8, 1080 / 8, 1});
    compute->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    ASSERT_EQ(buffer->status(), CommandBufferStatus::completed) << buffer->errorText();

    auto image = overlay_test::readSurface(*ctx.presentPixelBuffer);
    overlay_test::savePng(image, "overlay_renderer_pipelines.png");
    auto centre = overlay_test::pixel(image, 300, 300);  // inside the circle: opaque red
    EXPECT_EQ(centre[2], 255);
    EXPECT_EQ(centre[3], 255);
    EXPECT_EQ(overlay_test::pixel(image, 1000, 300)[1], 255);  // clipped green inside the clip
    EXPECT_LT(overlay_test::pixel(image, 750, 150)[1], 200);   // hatch only outside the clip
    auto hatch = overlay_test::pixel(image, 1700, 100);
    EXPECT_NEAR(hatch[3], 153, 2);  // the hatch's 0.6 opacity
}

TEST(NativeOverlayRenderer, FailuresGiveNoRendererAndNeverCrash) {
    NativeOverlayRenderer::Options broken;
    broken.programWidth = 1920;
    broken.extraShaderSource = "\n#ifdef FC_FRAGMENT\nvoid brokenFragment() { fragColor = vec4(undefinedName); }\n#endif\n";
    EXPECT_FALSE(NativeOverlayRenderer::create(OverlayDescriptor{}, 1, 60.0, false, broken));

    NativeOverlayRenderer::Options failingPipeline;
    failingPipeline.programWidth = 1920;
    failingPipeline.fragmentOverrides = {{"equityRingFragment", "missingFunction"}};
    EXPECT_FALSE(NativeOverlayRenderer::create(OverlayDescriptor{}, 1, 60.0, false, failingPipeline));

    NativeOverlayRenderer::Options noDevice;
    noDevice.programWidth = 1920;
    noDevice.deviceProvider = [] {
        return platform::Result<std::shared_ptr<Device>, std::string>(platform::Err(std::string("no display")));
    };
    EXPECT_FALSE(NativeOverlayRenderer::create(OverlayDescriptor{}, 1, 60.0, false, noDevice));
}

}  // namespace
