#include "overlay/engine/metal_render_context.h"

#include <gtest/gtest.h>

#include "overlay/engine/overlay_encoder.h"
#include "overlay/renderer/native_overlay_renderer.h"
#include "selftests/shorts_sponsor_stream/small_machine.h"
#include "tests/overlay/renderer/overlay_gpu_fixture.h"

namespace {

using namespace platform::gpu;

TEST(MetalRenderContext, RenderScaleFromEnvironmentText) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {{nullptr, 2}, {"", 2},  {"0", 2},  {"3", 2},  {"-1", 2}, {"+", 2},
                          {"abc", 2},   {"1.5", 2}, {" 1", 2}, {"1", 1}, {"+1", 1}, {"01", 1},
                          {"2", 2},     {"+2", 2},  {"99999999999999999999", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(MetalRenderContext::renderScaleFromText(c.text), c.expected) << (c.text ? c.text : "(unset)");
}

TEST(MetalRenderContext, SmallMachineRuleAndTextScale) {
    const uint64_t gib = 1024ull * 1024 * 1024;
    EXPECT_TRUE(selftests::smallMachineRule(8 * gib, nullptr));
    EXPECT_FALSE(selftests::smallMachineRule(16 * gib, nullptr));
    EXPECT_TRUE(selftests::smallMachineRule(16 * gib, "1"));
    EXPECT_FALSE(selftests::smallMachineRule(8 * gib, "0"));
    EXPECT_TRUE(selftests::smallMachineRule(8 * gib, "yes"));
    EXPECT_EQ(MetalRenderContext::textRenderScale(), selftests::isSmallMac() ? 4.0 : 8.0);
}

TEST(MetalRenderContext, MakesSurfacesWithLabelsAndDrawsAreVisibleInThePresentSurface) {
    const std::string source = NativeOverlayRenderer::shaderSource(2, 1, {});
    auto context = MetalRenderContext::create(192, 108, 2, 0, source);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->presentScale, 1);
    EXPECT_EQ(context->renderWidth, 384);
    EXPECT_EQ(context->renderTexture->label(), "NativeOverlay.RenderSurface(384x216)");
    EXPECT_EQ(context->presentTexture->label(), "NativeOverlay.PresentSurface(192x108)");
    EXPECT_EQ(context->renderSurface->plane(0).bytesPerRow, 384u * 4);
    EXPECT_EQ(context->presentPixelBuffer, context->presentSurface);

    // Draw straight into the present texture; the surface shows it.
    RenderPipelineDescriptor d;
    d.vertexFunction = context->library->makeFunction("quadVertex");
    d.fragmentFunction = context->library->makeFunction("solidFragment");
    d.vertexLayout = {{{0, VertexFormat::float2, 0}, {1, VertexFormat::float2, 8}, {2, VertexFormat::float4, 16}}, 32};
    auto pipeline = context->device->makeRenderPipelineState(d);
    ASSERT_TRUE(pipeline.ok()) << pipeline.error();
    const uint32_t seedBefore = context->presentSurface->seed();
    auto buffer = context->commandQueue->makeCommandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment = {context->presentTexture, 0, LoadAction::clear, StoreAction::store, {0, 0, 0, 0}};
    DirectOverlayEncoder encoder(context->device, buffer->makeRenderCommandEncoder(pass));
    encoder.setRenderPipelineState(*pipeline);
    auto vertices = overlay_test::quad(0, 0, 96, 54, {0, 0, 1, 1});
    const float size[2] = {192, 108};
    encoder.setVertexBytes(vertices.data(), vertices.size() * sizeof vertices[0], 0);
    encoder.setVertexBytes(size, sizeof size, 1);
    encoder.drawPrimitives(PrimitiveType::triangle, 0, 6);
    encoder.real().endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    ASSERT_EQ(buffer->status(), CommandBufferStatus::completed) << buffer->errorText();
    EXPECT_NE(context->presentSurface->seed(), seedBefore);
    auto image = overlay_test::readSurface(*context->presentPixelBuffer);
    EXPECT_EQ(overlay_test::pixel(image, 10, 10), (std::array<uint8_t, 4>{255, 0, 0, 255}));  // BGRA blue
    EXPECT_EQ(overlay_test::pixel(image, 150, 90), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    overlay_test::savePng(image, "overlay_context_present.png");
}

TEST(MetalRenderContext, ShaderThatDoesNotCompileGivesNoContext) {
    auto context = MetalRenderContext::create(64, 64, 1, 1, "#ifdef FC_FRAGMENT\nvoid broken() { nope(); }\n#endif\n");
    EXPECT_FALSE(context);
}

TEST(MetalRenderContext, NoDeviceGivesNoContext) {
    auto context = MetalRenderContext::create(64, 64, 1, 1, "", [] {
        return platform::Result<std::shared_ptr<Device>, std::string>(platform::Err(std::string("no EGL display")));
    });
    EXPECT_FALSE(context);
}

}  // namespace
