#include "overlay/engine/overlay_encoder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "overlay/engine/metal_render_context.h"
#include "overlay/renderer/native_overlay_renderer.h"
#include "tests/overlay/renderer/overlay_gpu_fixture.h"

namespace {

using namespace platform::gpu;
using overlay_test::quad;

class RecordingEncoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = MetalRenderContext::systemDefaultDevice();
        ASSERT_TRUE(made.ok()) << made.error();
        device = *made;
        auto library = device->makeLibrary(NativeOverlayRenderer::shaderSource(2, 1, {}));
        ASSERT_TRUE(library.ok()) << library.error();
        RenderPipelineDescriptor d;
        d.vertexFunction = (*library)->makeFunction("quadVertex");
        d.fragmentFunction = (*library)->makeFunction("solidFragment");
        d.vertexLayout = {{{0, VertexFormat::float2, 0}, {1, VertexFormat::float2, 8}, {2, VertexFormat::float4, 16}}, 32};
        pipeline = *device->makeRenderPipelineState(d);
        d.vertexFunction = (*library)->makeFunction("quadVertex3D");
        perspective = *device->makeRenderPipelineState(d);
    }
    void bindQuad(RecordingOverlayEncoder& e, float x0, float y0, float x1, float y1) {
        auto v = quad(x0, y0, x1, y1, {1, 1, 1, 1});
        e.setVertexBytes(v.data(), v.size() * sizeof v[0], 0);
        e.setVertexBytes(surface, sizeof surface, 1);
    }
    std::shared_ptr<Device> device;
    std::shared_ptr<RenderPipelineState> pipeline, perspective;
    const float surface[2] = {1920, 1080};
};

TEST_F(RecordingEncoderTest, RecordsOnlyWithAPipelineAndCopiesTheBytes) {
    RecordingOverlayEncoder e(device, {}, 3840, 2160);
    bindQuad(e, 100, 100, 300, 200);
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    EXPECT_TRUE(e.draws.empty());

    e.setRenderPipelineState(pipeline);
    float params[3] = {1, 2, 3};
    e.setFragmentBytes(params, sizeof params, 0);
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    params[0] = 9;  // the caller's bytes change afterwards
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    ASSERT_EQ(e.draws.size(), 2u);
    float stored;
    std::memcpy(&stored, e.draws[0].fragmentBytes.at(0).data(), 4);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(e.draws[0].hash, e.draws[1].hash);
    ASSERT_TRUE(e.draws[0].bounds);
    EXPECT_EQ(*e.draws[0].bounds, (OverlayRect{198, 198, 404, 204}));
}

TEST_F(RecordingEncoderTest, HashChangesWithBytesTexturesAndScissor) {
    RecordingOverlayEncoder e(device, {}, 1920, 1080);
    e.setRenderPipelineState(pipeline);
    bindQuad(e, 0, 0, 10, 10);
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    bindQuad(e, 0, 0, 10, 11);
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    e.setScissorRect(ScissorRect{0, 0, 5, 5});
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    auto plain = *device->makeTexture({PixelFormat::bgra8Unorm, 4, 4, 1, textureUsageShaderRead, "plain"});
    e.setFragmentTexture(plain, 0);
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    ASSERT_EQ(e.draws.size(), 4u);
    EXPECT_NE(e.draws[0].hash, e.draws[1].hash);
    EXPECT_NE(e.draws[1].hash, e.draws[2].hash);
    EXPECT_NE(e.draws[2].hash, e.draws[3].hash);
    EXPECT_FALSE(e.draws[3].isVolatile);

    // A surface-backed texture makes the draw volatile; unbinding it clears that.
    auto surface = *platform::surface::Surface::create(4, 4, platform::surface::PixelFormat::bgra);
    auto shared = *device->makeTexture({PixelFormat::bgra8Unorm, 4, 4, 1, textureUsageShaderRead, "surface"}, surface, 0);
    e.setFragmentTexture(shared, 3);
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    e.setFragmentTexture(nullptr, 3);
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    EXPECT_TRUE(e.draws[4].isVolatile);
    EXPECT_FALSE(e.draws[5].isVolatile);
    EXPECT_EQ(e.draws[5].textures.count(3), 0u);
}

TEST_F(RecordingEncoderTest, BoundsRule) {
    RecordingOverlayEncoder e(device, {perspective.get()}, 3840, 2160);
    e.setRenderPipelineState(pipeline);
    bindQuad(e, -300, 100, -100, 200);  // off target: a known empty bound
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    EXPECT_EQ(*e.draws.back().bounds, (OverlayRect{0, 0, 0, 0}));
    e.drawPrimitives(PrimitiveType::triangle, 2, 6);  // fewer vertex bytes than needed
    EXPECT_FALSE(e.draws.back().bounds);

    e.setRenderPipelineState(perspective);
    bindQuad(e, 100, 100, 300, 200);
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);  // no matrix
    EXPECT_FALSE(e.draws.back().bounds);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    e.setVertexBytes(identity, sizeof identity, 2);
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    EXPECT_EQ(*e.draws.back().bounds, (OverlayRect{198, 198, 404, 204}));
    identity[15] = 0.0001f;
    e.setVertexBytes(identity, sizeof identity, 2);
    bindQuad(e, 0, 0, 0, 0);
    e.drawPrimitives(PrimitiveType::triangle, 0, 6);
    EXPECT_FALSE(e.draws.back().bounds);
}

}  // namespace
