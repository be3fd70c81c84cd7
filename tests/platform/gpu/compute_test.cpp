// The overlay's two compute kernels (the linear-light 2x downsample with
// carry 0 and the texel compare) against a CPU reference.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/platform/gpu/gpu_fixture.h"

using namespace platform::gpu;

namespace {

constexpr const char* kKernels = R"(
#ifdef FC_COMPUTE
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D source;
layout(rgba8, binding = 1) writeonly uniform highp image2D destination;
layout(std140, binding = FC_BUFFER_0) uniform Origin { uvec2 origin; };
layout(std140, binding = FC_BUFFER_1) uniform Limit { uvec2 limit; };
float fcDecodeSRGB(float c) { return c > 0.04045 ? pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }
float fcEncodeSRGB(float c) { c = clamp(c, 0.0, 1.0); return c > 0.0031308 ? 1.055 * pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c; }
vec3 decode3(vec3 c) { return vec3(fcDecodeSRGB(c.r), fcDecodeSRGB(c.g), fcDecodeSRGB(c.b)); }
vec3 encode3(vec3 c) { return vec3(fcEncodeSRGB(c.r), fcEncodeSRGB(c.g), fcEncodeSRGB(c.b)); }
void linearLightDownsample2x() {
    uvec2 gid = gl_GlobalInvocationID.xy + origin;
    if (gid.x >= limit.x || gid.y >= limit.y) return;
    vec3 light = vec3(0.0);
    float alpha = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec4 c = texelFetch(source, ivec2(gid * 2u) + ivec2(i & 1, i >> 1), 0);
        if (c.a > 0.0) { light += decode3(clamp(c.rgb / c.a, 0.0, 1.0)) * c.a; alpha += c.a; }
    }
    vec4 result = alpha <= 0.0 ? vec4(0.0) : vec4(encode3(light / alpha) * alpha / 4.0, alpha / 4.0);
    imageStore(destination, ivec2(gid), result);
}
#endif
)";

constexpr const char* kCompare = R"(
#ifdef FC_COMPUTE
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D first;
layout(binding = 1) uniform sampler2D second;
layout(std430, binding = 0) buffer Counter { uint differing; };
void overlayCompare() {
    ivec2 size = textureSize(first, 0);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    if (any(notEqual(texelFetch(first, p, 0), texelFetch(second, p, 0)))) atomicAdd(differing, 1u);
}
#endif
)";

double decode(double c) { return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }
double encode(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c > 0.0031308 ? 1.055 * std::pow(c, 1 / 2.4) - 0.055 : 12.92 * c;
}

TEST(ComputeKernels, LinearLightDownsampleMatchesTheCpu) {
    auto dev = gpu_test::device();
    ASSERT_TRUE(dev);
    auto library = dev->makeLibrary(kKernels);
    ASSERT_TRUE(library.ok()) << library.error();
    auto pipeline = dev->makeComputePipelineState(*(*library)->makeFunction("linearLightDownsample2x"));
    ASSERT_TRUE(pipeline.ok()) << pipeline.error();
    constexpr uint32_t W = 32, H = 16;
    std::vector<uint8_t> source(W * H * 4);
    std::mt19937 random(7);
    for (size_t i = 0; i < W * H; ++i) {
        uint8_t a = (i % 5 == 0) ? 0 : uint8_t(random() % 256);
        for (int c = 0; c < 3; ++c) source[i * 4 + c] = uint8_t(a ? random() % (a + 1) : 0);  // premultiplied
        source[i * 4 + 3] = a;
    }
    auto render = *dev->makeTexture({PixelFormat::bgra8Unorm, W, H, 1, textureUsageShaderRead, "render"});
    render->replaceRegion({{0, 0}, {W, H, 1}}, 0, source.data(), W * 4);
    auto present = *dev->makeTexture({PixelFormat::bgra8Unorm, W / 2, H / 2, 1, textureUsageShaderRead | textureUsageShaderWrite, "present"});

    auto buffer = dev->makeCommandQueue()->makeCommandBuffer();
    auto encoder = buffer->makeComputeCommandEncoder();
    encoder->setComputePipelineState(*pipeline);
    encoder->setTexture(render, 0);
    encoder->setTexture(present, 1);
    const uint32_t origin[2] = {0, 0}, limit[2] = {W / 2, H / 2};
    encoder->setBytes(origin, sizeof origin, 0);
    encoder->setBytes(limit, sizeof limit, 1);
    uint32_t tw = (*pipeline)->threadExecutionWidth(), th = (*pipeline)->maxTotalThreadsPerThreadgroup() / tw;
    encoder->dispatchThreadgroups({(W / 2 + tw - 1) / tw, (H / 2 + th - 1) / th, 1});
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    ASSERT_EQ(buffer->status(), CommandBufferStatus::completed) << buffer->errorText();

    std::vector<uint8_t> out(W / 2 * H / 2 * 4);
    present->getBytes(out.data(), W / 2 * 4, {{0, 0}, {W / 2, H / 2, 1}});
    int worst = 0;
    for (uint32_t y = 0; y < H / 2; ++y)
        for (uint32_t x = 0; x < W / 2; ++x) {
            double light[3] = {0, 0, 0}, alpha = 0;
            for (int i = 0; i < 4; ++i) {
                const uint8_t* t = &source[((2 * y + (i >> 1)) * W + 2 * x + (i & 1)) * 4];
                double a = t[3] / 255.0;
                if (a <= 0) continue;
                for (int c = 0; c < 3; ++c) light[c] += decode(std::clamp(t[c] / 255.0 / a, 0.0, 1.0)) * a;
                alpha += a;
            }
            const uint8_t* o = &out[(y * (W / 2) + x) * 4];
            for (int c = 0; c < 4; ++c) {
                double expected = alpha <= 0 ? 0 : c == 3 ? alpha / 4 : encode(light[c] / alpha) * alpha / 4;
                worst = std::max(worst, std::abs(int(o[c]) - int(std::lround(expected * 255))));
            }
        }
    EXPECT_LE(worst, 1);
}

TEST(ComputeKernels, CompareCountsDifferingTexels) {
    auto dev = gpu_test::device();
    ASSERT_TRUE(dev);
    auto library = dev->makeLibrary(kCompare);
    ASSERT_TRUE(library.ok()) << library.error();
    auto pipeline = dev->makeComputePipelineState(*(*library)->makeFunction("overlayCompare"));
    ASSERT_TRUE(pipeline.ok()) << pipeline.error();
    constexpr uint32_t W = 20, H = 12;
    std::vector<uint8_t> a(W * H * 4, 40), b = a;
    b[(3 * W + 5) * 4 + 3] = 41;  // one alpha
    b[(11 * W + 19) * 4 + 0] = 0;  // the last texel's blue
    auto first = *dev->makeTexture({PixelFormat::bgra8Unorm, W, H, 1, textureUsageShaderRead, "a"});
    auto second = *dev->makeTexture({PixelFormat::bgra8Unorm, W, H, 1, textureUsageShaderRead, "b"});
    first->replaceRegion({{0, 0}, {W, H, 1}}, 0, a.data(), W * 4);
    second->replaceRegion({{0, 0}, {W, H, 1}}, 0, b.data(), W * 4);
    auto counter = dev->makeBuffer(8);
    std::memset(counter->contents(), 0, 8);
    auto buffer = dev->makeCommandQueue()->makeCommandBuffer();
    auto encoder = buffer->makeComputeCommandEncoder();
    encoder->setComputePipelineState(*pipeline);
    encoder->setTexture(first, 0);
    encoder->setTexture(second, 1);
    encoder->setBuffer(counter, 0, 0);
    encoder->dispatchThreadgroups({(W + 7) / 8, (H + 7) / 8, 1});
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    uint32_t count;
    std::memcpy(&count, counter->contents(), 4);
    EXPECT_EQ(count, 2u);
}

}  // namespace
