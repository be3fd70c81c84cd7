#include <gtest/gtest.h>

#include <array>

#include "tests/platform/gpu/gpu_fixture.h"

using namespace platform::gpu;
using gpu_test::device;

namespace {

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dev = device();
        ASSERT_TRUE(dev);
        auto library = dev->makeLibrary(gpu_test::kLibrary);
        ASSERT_TRUE(library.ok()) << library.error();
        lib = *library;
        queue = dev->makeCommandQueue();
    }
    std::shared_ptr<RenderPipelineState> pipeline(const char* fragment, bool blend = false) {
        RenderPipelineDescriptor descriptor;
        descriptor.label = fragment;
        descriptor.vertexFunction = lib->makeFunction("quadVertex");
        descriptor.fragmentFunction = lib->makeFunction(fragment);
        descriptor.vertexLayout = gpu_test::quadLayout();
        descriptor.colorAttachment.blendingEnabled = blend;
        auto made = dev->makeRenderPipelineState(descriptor);
        EXPECT_TRUE(made.ok()) << made.error();
        return made ? *made : nullptr;
    }
    std::shared_ptr<Texture> target(uint32_t w, uint32_t h) {
        TextureDescriptor descriptor{PixelFormat::bgra8Unorm, w, h, 1, textureUsageRenderTarget | textureUsageShaderRead, "target"};
        return *dev->makeTexture(descriptor);
    }
    // BGRA bytes of one pixel.
    static std::array<uint8_t, 4> pixel(const std::vector<uint8_t>& image, uint32_t width, uint32_t x, uint32_t y) {
        const uint8_t* p = &image[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    std::vector<uint8_t> read(const std::shared_ptr<Texture>& texture) {
        std::vector<uint8_t> image(size_t(texture->width()) * texture->height() * 4);
        texture->getBytes(image.data(), texture->width() * 4, {{0, 0}, {texture->width(), texture->height(), 1}});
        return image;
    }
    void draw(RenderCommandEncoder& encoder, const std::vector<gpu_test::QuadVertex>& vertices, float w, float h) {
        float size[2] = {w, h};
        encoder.setVertexBytes(vertices.data(), vertices.size() * sizeof(gpu_test::QuadVertex), 0);
        encoder.setVertexBytes(size, sizeof size, 1);
        encoder.drawPrimitives(PrimitiveType::triangle, 0, uint32_t(vertices.size()));
    }

    std::shared_ptr<Device> dev;
    std::shared_ptr<Library> lib;
    std::shared_ptr<CommandQueue> queue;
};

const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};

TEST_F(RenderTest, ClearAndQuadLandAtTopLeftCoordinatesAndScissorClips) {
    auto solid = pipeline("solidFragment");
    auto texture = target(64, 32);
    auto buffer = queue->makeCommandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment = {texture, 0, LoadAction::clear, StoreAction::store, {0, 0, 1, 1}};
    auto encoder = buffer->makeRenderCommandEncoder(pass);
    ASSERT_TRUE(encoder);
    encoder->setRenderPipelineState(solid);
    draw(*encoder, gpu_test::quad(0, 0, 16, 8, kRed), 64, 32);  // the top-left corner
    encoder->setScissorRect({40, 20, 8, 4});
    draw(*encoder, gpu_test::quad(0, 0, 64, 32, kGreen), 64, 32);  // only inside the scissor
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    ASSERT_EQ(buffer->status(), CommandBufferStatus::completed) << buffer->errorText();

    auto image = read(texture);
    using P = std::array<uint8_t, 4>;
    EXPECT_EQ(pixel(image, 64, 0, 0), (P{0, 0, 255, 255}));    // red, in BGRA order
    EXPECT_EQ(pixel(image, 64, 15, 7), (P{0, 0, 255, 255}));
    EXPECT_EQ(pixel(image, 64, 16, 0), (P{255, 0, 0, 255}));   // blue clear beside it
    EXPECT_EQ(pixel(image, 64, 0, 8), (P{255, 0, 0, 255}));    // and below it
    EXPECT_EQ(pixel(image, 64, 40, 20), (P{0, 255, 0, 255}));  // scissor's top-left
    EXPECT_EQ(pixel(image, 64, 47, 23), (P{0, 255, 0, 255}));
    EXPECT_EQ(pixel(image, 64, 48, 23), (P{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 64, 47, 24), (P{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 64, 39, 19), (P{255, 0, 0, 255}));
}

TEST_F(RenderTest, FragmentPositionsAreTopLeftAndFmodTruncates) {
    auto positions = pipeline("positionFragment");
    auto texture = target(8, 8);
    auto buffer = queue->makeCommandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment.texture = texture;
    auto encoder = buffer->makeRenderCommandEncoder(pass);
    encoder->setRenderPipelineState(positions);
    draw(*encoder, gpu_test::quad(0, 0, 8, 8, kRed), 8, 8);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    auto image = read(texture);
    // Pixel (2, 5) has position (2.5, 5.5); Metal's fmod(-1.5, 1) = -0.5 (GLSL's mod would give 0.5).
    auto p = pixel(image, 8, 2, 5);
    EXPECT_EQ(p[2], 25);  // red = 10 x 2.5 / 255
    EXPECT_EQ(p[1], 55);  // green = 10 x 5.5 / 255
    EXPECT_EQ(p[0], 0);  // blue = fmod + 0.5
}

TEST_F(RenderTest, TextureIsSampledWithItsFirstRowAtTheTop) {
    auto textured = pipeline("texturedFragment");
    TextureDescriptor descriptor{PixelFormat::bgra8Unorm, 2, 2, 1, textureUsageShaderRead, "source"};
    auto source = *dev->makeTexture(descriptor);
    // Row 0: blue, green; row 1: red, white (BGRA).
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    source->replaceRegion({{0, 0}, {2, 2, 1}}, 0, texels, 8);
    auto nearest = dev->makeSamplerState({});
    auto texture = target(4, 4);
    auto buffer = queue->makeCommandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment.texture = texture;
    auto encoder = buffer->makeRenderCommandEncoder(pass);
    encoder->setRenderPipelineState(textured);
    encoder->setFragmentTexture(source, 0);
    encoder->setFragmentSamplerState(nearest, 0);
    const float white[4] = {1, 1, 1, 1};
    draw(*encoder, gpu_test::quad(0, 0, 4, 4, white), 4, 4);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    auto image = read(texture);
    using P = std::array<uint8_t, 4>;
    EXPECT_EQ(pixel(image, 4, 0, 0), (P{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 4, 3, 0), (P{0, 255, 0, 255}));
    EXPECT_EQ(pixel(image, 4, 0, 3), (P{0, 0, 255, 255}));
    EXPECT_EQ(pixel(image, 4, 3, 3), (P{255, 255, 255, 255}));
}

// Bindings that repeat are skipped by the encoder: what changes between
// draws (texture, pipeline and its blending, scissor, vertices) must still
// reach each draw, also in a second pass after a blit.
TEST_F(RenderTest, EveryDrawGetsItsOwnStateWhenBindingsAlternate) {
    auto textured = pipeline("texturedFragment");
    RenderPipelineDescriptor over;
    over.vertexFunction = lib->makeFunction("quadVertex");
    over.fragmentFunction = lib->makeFunction("solidFragment");
    over.vertexLayout = gpu_test::quadLayout();
    over.colorAttachment.blendingEnabled = true;
    over.colorAttachment.sourceRGBBlendFactor = BlendFactor::sourceAlpha;
    over.colorAttachment.destinationRGBBlendFactor = BlendFactor::oneMinusSourceAlpha;
    auto solid = *dev->makeRenderPipelineState(over);
    auto solidOpaque = pipeline("solidFragment");
    auto solidTexture = [&](uint8_t b, uint8_t g, uint8_t r) {
        auto t = *dev->makeTexture({PixelFormat::bgra8Unorm, 1, 1, 1, textureUsageShaderRead, "texel"});
        const uint8_t texel[4] = {b, g, r, 255};
        t->replaceRegion({{0, 0}, {1, 1, 1}}, 0, texel, 4);
        return t;
    };
    auto blue = solidTexture(255, 0, 0), red = solidTexture(0, 0, 255);
    auto texture = target(8, 2);
    auto copy = target(8, 2);
    const float white[4] = {1, 1, 1, 1}, halfGreen[4] = {0, 1, 0, 0.5f};
    auto buffer = queue->makeCommandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment = {texture, 0, LoadAction::clear, StoreAction::store, {0, 0, 0, 1}};
    auto encoder = buffer->makeRenderCommandEncoder(pass);
    for (int x = 0; x < 4; ++x) {  // columns 0..3: blue, red, blue, red
        encoder->setRenderPipelineState(textured);
        encoder->setFragmentTexture(x % 2 ? red : blue, 0);
        draw(*encoder, gpu_test::quad(float(x), 0, float(x + 1), 2, white), 8, 2);
    }
    // Column 4: green blended half over black; column 5 row 0 only (scissor):
    // opaque green; column 6: scissor lifted, same pipeline as before.
    encoder->setRenderPipelineState(solid);
    draw(*encoder, gpu_test::quad(4, 0, 5, 2, halfGreen), 8, 2);
    encoder->setRenderPipelineState(solidOpaque);
    encoder->setScissorRect({5, 0, 1, 1});
    draw(*encoder, gpu_test::quad(5, 0, 6, 2, halfGreen), 8, 2);
    encoder->setScissorRect({0, 0, 8, 2});
    encoder->setRenderPipelineState(solidOpaque);
    draw(*encoder, gpu_test::quad(6, 0, 7, 2, kRed), 8, 2);
    encoder->endEncoding();
    auto blit = buffer->makeBlitCommandEncoder();
    blit->copyTexture(texture, copy);
    blit->endEncoding();
    RenderPassDescriptor second;
    second.colorAttachment = {copy, 0, LoadAction::load, StoreAction::store, {}};
    encoder = buffer->makeRenderCommandEncoder(second);
    encoder->setRenderPipelineState(textured);
    encoder->setFragmentTexture(red, 0);
    draw(*encoder, gpu_test::quad(7, 0, 8, 2, white), 8, 2);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    ASSERT_EQ(buffer->status(), CommandBufferStatus::completed) << buffer->errorText();
    auto image = read(copy);
    using P = std::array<uint8_t, 4>;
    EXPECT_EQ(pixel(image, 8, 0, 1), (P{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 8, 1, 1), (P{0, 0, 255, 255}));
    EXPECT_EQ(pixel(image, 8, 2, 0), (P{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 8, 3, 0), (P{0, 0, 255, 255}));
    EXPECT_NEAR(pixel(image, 8, 4, 1)[1], 128, 1);
    EXPECT_EQ(pixel(image, 8, 5, 0), (P{0, 255, 0, 128}));
    EXPECT_EQ(pixel(image, 8, 5, 1), (P{0, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 8, 6, 1), (P{0, 0, 255, 255}));
    EXPECT_EQ(pixel(image, 8, 7, 1), (P{0, 0, 255, 255}));
}

// A mipmapping sampler reads the small levels of a mipmapped texture and
// level 0 of a single-level one.
TEST_F(RenderTest, MipmappingSamplerHonoursEachTexturesLevels) {
    auto textured = pipeline("texturedFragment");
    SamplerDescriptor trilinear;
    trilinear.minFilter = trilinear.magFilter = SamplerMinMagFilter::linear;
    trilinear.mipFilter = SamplerMipFilter::nearest;
    trilinear.maxAnisotropy = 4;
    auto sampler = dev->makeSamplerState(trilinear);
    std::vector<uint8_t> redTexels(16 * 16 * 4);
    for (size_t i = 0; i < redTexels.size(); i += 4) redTexels[i + 2] = redTexels[i + 3] = 255;
    auto mipmapped = *dev->makeTexture({PixelFormat::bgra8Unorm, 16, 16, 5, textureUsageShaderRead, "mipmapped"});
    auto single = *dev->makeTexture({PixelFormat::bgra8Unorm, 16, 16, 1, textureUsageShaderRead, "single"});
    for (uint32_t level = 0; level < 5; ++level) {
        uint32_t size = 16u >> level;
        std::vector<uint8_t> texels = redTexels;
        if (level > 0)  // the small levels are green
            for (size_t i = 0; i < texels.size(); i += 4) texels[i + 1] = 255, texels[i + 2] = 0;
        mipmapped->replaceRegion({{0, 0}, {size, size, 1}}, level, texels.data(), size * 4);
    }
    single->replaceRegion({{0, 0}, {16, 16, 1}}, 0, redTexels.data(), 64);
    auto texture = target(2, 1);
    auto buffer = queue->makeCommandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment.texture = texture;
    auto encoder = buffer->makeRenderCommandEncoder(pass);
    encoder->setRenderPipelineState(textured);
    encoder->setFragmentSamplerState(sampler, 0);
    const float white[4] = {1, 1, 1, 1};
    encoder->setFragmentTexture(mipmapped, 0);
    draw(*encoder, gpu_test::quad(0, 0, 1, 1, white), 2, 1);
    encoder->setFragmentTexture(single, 0);
    draw(*encoder, gpu_test::quad(1, 0, 2, 1, white), 2, 1);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    auto image = read(texture);
    EXPECT_EQ(pixel(image, 2, 0, 0)[1], 255);  // a 16x16 texture in one pixel: a small level
    EXPECT_EQ(pixel(image, 2, 1, 0)[2], 255);
    EXPECT_EQ(pixel(image, 2, 1, 0)[1], 0);
}

TEST_F(RenderTest, ParameterBlockKeepsItsByteLayout) {
    auto params = pipeline("paramsFragment");
    auto texture = target(2, 2);
    auto buffer = queue->makeCommandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment.texture = texture;
    auto encoder = buffer->makeRenderCommandEncoder(pass);
    encoder->setRenderPipelineState(params);
    // float a, float b, float2 c, float4 d: offsets 0, 4, 8, 16 as in Metal.
    const float block[8] = {0.2f, 0.4f, 0.25f, 0.25f, 0, 0, 0, 0.8f};
    encoder->setFragmentBytes(block, sizeof block, 0);
    draw(*encoder, gpu_test::quad(0, 0, 2, 2, kRed), 2, 2);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    auto p = pixel(read(texture), 2, 1, 1);
    EXPECT_NEAR(p[2], 51, 1);   // a
    EXPECT_NEAR(p[1], 102, 1);  // b
    EXPECT_NEAR(p[0], 128, 1);  // c.x + c.y
    EXPECT_NEAR(p[3], 204, 1);  // d.w
}

TEST_F(RenderTest, BilinearScalerHalvesByAveraging) {
    TextureDescriptor descriptor{PixelFormat::bgra8Unorm, 4, 2, 1, textureUsageShaderRead | textureUsageRenderTarget, "big"};
    auto big = *dev->makeTexture(descriptor);
    std::vector<uint8_t> texels(4 * 2 * 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* t = &texels[(y * 4 + x) * 4];
            t[0] = x < 2 ? 0 : 200;  // left half black, right half blue 200
            t[3] = 255;
        }
    big->replaceRegion({{0, 0}, {4, 2, 1}}, 0, texels.data(), 16);
    auto small = target(2, 1);
    auto buffer = queue->makeCommandBuffer();
    BilinearScaler("test.scaler").encode(*buffer, big, small);
    buffer->commit();
    buffer->waitUntilCompleted();
    ASSERT_EQ(buffer->status(), CommandBufferStatus::completed) << buffer->errorText();
    auto image = read(small);
    EXPECT_EQ(pixel(image, 2, 0, 0)[0], 0);
    EXPECT_EQ(pixel(image, 2, 1, 0)[0], 200);
    EXPECT_EQ(pixel(image, 2, 1, 0)[3], 255);
}

TEST_F(RenderTest, SourceThatDoesNotCompileGivesTheStageAndLine) {
    auto broken = dev->makeLibrary("#ifdef FC_FRAGMENT\nout vec4 c;\nvoid f() {\n  c = vec4(undefinedThing);\n}\n#endif\n");
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().find("fragment stage does not compile"), std::string::npos) << broken.error();
    EXPECT_NE(broken.error().find("undefinedThing"), std::string::npos) << broken.error();
    EXPECT_NE(broken.error().find("0:4"), std::string::npos) << broken.error();  // the text's own line

    RenderPipelineDescriptor missing;
    missing.label = "NativeOverlay.Missing";
    missing.vertexFunction = lib->makeFunction("quadVertex");
    missing.fragmentFunction = lib->makeFunction("noSuchFragment");
    EXPECT_FALSE(lib->hasFunction("noSuchFragment"));
    auto made = dev->makeRenderPipelineState(missing);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), "NativeOverlay.Missing: no fragment function");
}

TEST(LibraryEntries, AreFoundPerStageSection) {
    auto entries = Library::findEntries(gpu_test::kLibrary);
    EXPECT_EQ(entries.at("quadVertex"), ShaderStage::vertex);
    EXPECT_EQ(entries.at("solidFragment"), ShaderStage::fragment);
    EXPECT_EQ(entries.count("main"), 0u);
    auto compute = Library::findEntries("void helper() {}\n#ifdef FC_COMPUTE\n/* void hidden() {} */\nvoid k() {}\n#endif\n");
    EXPECT_EQ(compute.size(), 1u);
    EXPECT_EQ(compute.at("k"), ShaderStage::compute);
}

TEST(DeviceCreation, AnUnavailableContextIsAnErrorValue) {
    Device::Options options;
    options.minimumMinorVersion = 9;
    auto made = Device::create(options);
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.error().find("OpenGL ES 3.9"), std::string::npos) << made.error();
}

}  // namespace
