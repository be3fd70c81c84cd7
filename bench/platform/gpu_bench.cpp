// GPU layer on this machine's GL (llvmpipe without a GPU): a full readback
// of a 1080p surface (asked for by a reader in this process, and published at
// completion for a surface handed to another process), and a frame of 500
// textured quads, read back by a reader or left unread.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gpu/device.h"
#include "platform/surface/surface.h"

using namespace platform::gpu;

namespace {

constexpr const char* kLibrary = R"(
#ifdef FC_VERTEX
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUV;
layout(location = 2) in vec4 inColor;
layout(std140, binding = FC_VERTEX_BUFFER_1) uniform SurfaceSize { vec2 surfaceSize; };
out vec2 vUV;
out vec4 vColor;
void quadVertex() {
    gl_Position = vec4(inPosition.x / surfaceSize.x * 2.0 - 1.0, 1.0 - inPosition.y / surfaceSize.y * 2.0, 0.0, 1.0);
    vUV = inUV;
    vColor = inColor;
}
#endif
#ifdef FC_FRAGMENT
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
layout(binding = 0) uniform sampler2D tex0;
void texturedFragment() { fragColor = texture(tex0, vUV) * vColor; }
#endif
)";

struct Setup {
    std::shared_ptr<Device> device = *Device::create();
    std::shared_ptr<CommandQueue> queue = device->makeCommandQueue();
    std::shared_ptr<platform::surface::Surface> surface = *platform::surface::Surface::create(1920, 1080, platform::surface::PixelFormat::bgra);
    std::shared_ptr<Texture> target = *device->makeTexture(
        {PixelFormat::bgra8Unorm, 1920, 1080, 1, textureUsageRenderTarget | textureUsageShaderRead, "present"}, surface, 0);
    std::shared_ptr<platform::surface::Surface> exported = [] {
        auto made = *platform::surface::Surface::create(1920, 1080, platform::surface::PixelFormat::bgra);
        (void)made->fd();  // as if handed to another process
        return made;
    }();
    std::shared_ptr<Texture> exportedTarget = *device->makeTexture(
        {PixelFormat::bgra8Unorm, 1920, 1080, 1, textureUsageRenderTarget | textureUsageShaderRead, "exported"}, exported, 0);
};

Setup& setup() {
    static Setup s;
    return s;
}

void drawNothing(Setup& s, const std::shared_ptr<Texture>& target) {
    auto buffer = s.queue->makeCommandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment = {target, 0, LoadAction::load, StoreAction::store, {}};
    buffer->makeRenderCommandEncoder(pass)->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
}

// A reader in this process asks for each new frame.
void BM_SurfaceReadback1080p(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        drawNothing(s, s.target);
        benchmark::DoNotOptimize(s.surface->front().data);
    }
}
BENCHMARK(BM_SurfaceReadback1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The surface's fd went to another process: every frame is copied out.
void BM_SurfaceReadbackSharedOutOfProcess1080p(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) drawNothing(s, s.exportedTarget);
}
BENCHMARK(BM_SurfaceReadbackSharedOutOfProcess1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void fiveHundredTexturedQuads(benchmark::State& state, bool read) {
    auto& s = setup();
    auto library = *s.device->makeLibrary(kLibrary);
    RenderPipelineDescriptor descriptor;
    descriptor.label = "bench.TexturedQuad";
    descriptor.vertexFunction = library->makeFunction("quadVertex");
    descriptor.fragmentFunction = library->makeFunction("texturedFragment");
    descriptor.vertexLayout = {{{0, VertexFormat::float2, 0}, {1, VertexFormat::float2, 8}, {2, VertexFormat::float4, 16}}, 32};
    descriptor.colorAttachment.blendingEnabled = true;
    descriptor.colorAttachment.destinationRGBBlendFactor = BlendFactor::oneMinusSourceAlpha;
    descriptor.colorAttachment.destinationAlphaBlendFactor = BlendFactor::oneMinusSourceAlpha;
    auto pipeline = *s.device->makeRenderPipelineState(descriptor);
    auto glyph = *s.device->makeTexture({PixelFormat::bgra8Unorm, 64, 64, 1, textureUsageShaderRead, "glyph"});
    std::vector<uint8_t> texels(64 * 64 * 4, 200);
    glyph->replaceRegion({{0, 0}, {64, 64, 1}}, 0, texels.data(), 256);
    SamplerDescriptor linear;
    linear.minFilter = linear.magFilter = SamplerMinMagFilter::linear;
    auto sampler = s.device->makeSamplerState(linear);
    const float size[2] = {1920, 1080};
    for (auto _ : state) {
        auto buffer = s.queue->makeCommandBuffer();
        RenderPassDescriptor pass;
        pass.colorAttachment = {s.target, 0, LoadAction::clear, StoreAction::store, {}};
        auto encoder = buffer->makeRenderCommandEncoder(pass);
        encoder->setRenderPipelineState(pipeline);
        encoder->setFragmentTexture(glyph, 0);
        encoder->setFragmentSamplerState(sampler, 0);
        encoder->setVertexBytes(size, sizeof size, 1);
        for (int i = 0; i < 500; ++i) {
            float x = float((i * 37) % 1800), y = float((i * 53) % 1000), w = 96, h = 48;
            float v[6][8] = {{x, y, 0, 0, 1, 1, 1, 0.8f}, {x + w, y, 1, 0, 1, 1, 1, 0.8f}, {x, y + h, 0, 1, 1, 1, 1, 0.8f},
                             {x + w, y, 1, 0, 1, 1, 1, 0.8f}, {x + w, y + h, 1, 1, 1, 1, 1, 0.8f}, {x, y + h, 0, 1, 1, 1, 1, 0.8f}};
            encoder->setVertexBytes(v, sizeof v, 0);
            encoder->drawPrimitives(PrimitiveType::triangle, 0, 6);
        }
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        if (read) benchmark::DoNotOptimize(s.surface->front().data);
    }
}

void BM_FiveHundredTexturedQuadsReadBack(benchmark::State& state) { fiveHundredTexturedQuads(state, true); }
BENCHMARK(BM_FiveHundredTexturedQuadsReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FiveHundredTexturedQuadsUnread(benchmark::State& state) { fiveHundredTexturedQuads(state, false); }
BENCHMARK(BM_FiveHundredTexturedQuadsUnread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
