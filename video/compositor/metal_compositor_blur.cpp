#include "video/compositor/metal_compositor_blur.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/bilinear_scaler.h"

namespace video {

namespace {

constexpr const char* kBlurSource = R"GLSL(
#ifdef FC_VERTEX
out vec2 vTexCoord;
void blurVertex() {
    const vec2 positions[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    const vec2 coords[4] = vec2[4](vec2(0.0, 1.0), vec2(1.0, 1.0), vec2(0.0, 0.0), vec2(1.0, 0.0));
    gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);
    vTexCoord = coords[gl_VertexID];
}
#endif
#ifdef FC_FRAGMENT
in vec2 vTexCoord;
out vec4 fragColor;
layout(binding = 0) uniform sampler2D fcTexture0;
// step: one texel of the read level along the pass's direction; lod: the
// level read; radius: taps each side. weights: centre first, four a vec4.
layout(std140, binding = FC_BUFFER_0) uniform BlurBlock { vec4 stepLodRadius; vec4 weights[8]; } fcBlur;
float blurWeight(int i) { return fcBlur.weights[i / 4][i % 4]; }
void gaussianBlurFragment() {
    vec2 stepUV = fcBlur.stepLodRadius.xy;
    float lod = fcBlur.stepLodRadius.z;
    int radius = int(fcBlur.stepLodRadius.w);
    vec4 acc = textureLod(fcTexture0, vTexCoord, lod) * blurWeight(0);
    for (int i = 1; i <= radius; ++i) {
        vec2 o = stepUV * float(i);
        acc += (textureLod(fcTexture0, vTexCoord + o, lod) + textureLod(fcTexture0, vTexCoord - o, lod)) * blurWeight(i);
    }
    fragColor = acc;
}
#endif
)GLSL";

struct BlurBlock {
    float stepLodRadius[4];
    float weights[32];
};

}  // namespace

const std::string& gaussianBlurShaderSource() {
    static const std::string source = kBlurSource;
    return source;
}

GaussianBlurKernel::GaussianBlurKernel(platform::gpu::Device& device, float sigma) : device_(device), sigma_(sigma) {
    // Each 2× box level spreads the picture by a variance of (4^L - 1) / 12
    // source pixels²; the level is the deepest that leaves a Gaussian of at
    // least 2 texels there.
    double variance = double(sigma) * sigma;
    double levelSigma = sigma;
    while (true) {
        std::uint32_t next = level_ + 1;
        double scale = std::ldexp(1.0, int(next));
        double boxVariance = (scale * scale - 1.0) / 12.0;
        double rest = variance - boxVariance;
        if (rest <= 0) break;
        double candidate = std::sqrt(rest) / scale;
        if (candidate < 2.0) break;
        level_ = next;
        levelSigma = candidate;
    }
    int radius = std::clamp(int(std::ceil(levelSigma * 3.0)), 1, kMaxRadius);
    weights_.resize(std::size_t(radius) + 1);
    double sum = 0;
    for (int i = 0; i <= radius; ++i) {
        weights_[std::size_t(i)] = float(std::exp(-0.5 * i * i / (levelSigma * levelSigma)));
        sum += i == 0 ? weights_[0] : 2.0 * weights_[std::size_t(i)];
    }
    for (float& w : weights_) w = float(w / sum);

    static std::mutex libraryLock;
    static std::weak_ptr<platform::gpu::Library> cachedLibrary;
    std::shared_ptr<platform::gpu::Library> library;
    {
        std::lock_guard guard(libraryLock);
        library = cachedLibrary.lock();
        if (!library) {
            auto made = device.makeLibrary(gaussianBlurShaderSource());
            if (!made) return;
            library = *made;
            cachedLibrary = library;
        }
    }
    platform::gpu::RenderPipelineDescriptor descriptor;
    descriptor.label = "gaussianBlur";
    descriptor.vertexFunction = library->makeFunction("blurVertex");
    descriptor.fragmentFunction = library->makeFunction("gaussianBlurFragment");
    descriptor.colorAttachment.pixelFormat = platform::gpu::PixelFormat::bgra8Unorm;
    if (auto pipeline = device.makeRenderPipelineState(descriptor)) pipeline_ = *pipeline;
    platform::gpu::SamplerDescriptor sampler;
    sampler.minFilter = platform::gpu::SamplerMinMagFilter::linear;
    sampler.magFilter = platform::gpu::SamplerMinMagFilter::linear;
    sampler.mipFilter = platform::gpu::SamplerMipFilter::nearest;
    sampler_ = device.makeSamplerState(sampler);
}

bool GaussianBlurKernel::encode(platform::gpu::CommandBuffer& commandBuffer,
                                const std::shared_ptr<platform::gpu::Texture>& source,
                                const std::shared_ptr<platform::gpu::Texture>& destination) {
    using namespace platform::gpu;
    if (!pipeline_ || !sampler_ || !source || !destination) return false;
    std::uint32_t width = source->width(), height = source->height();
    std::uint32_t levels = fullMipLevelCount(width, height);
    std::uint32_t level = std::min(level_, levels - 1);
    std::uint32_t levelWidth = std::max(1u, width >> level), levelHeight = std::max(1u, height >> level);

    std::shared_ptr<Texture> mips, across, down;
    {
        std::lock_guard guard(texturesLock_);
        auto fits = [](const std::shared_ptr<Texture>& t, std::uint32_t w, std::uint32_t h) {
            return t && t->width() == w && t->height() == h;
        };
        auto make = [&](std::uint32_t w, std::uint32_t h, std::uint32_t mipCount, const char* label) {
            TextureDescriptor d;
            d.pixelFormat = PixelFormat::bgra8Unorm;
            d.width = w;
            d.height = h;
            d.mipmapLevelCount = mipCount;
            d.usage = textureUsageShaderRead | textureUsageRenderTarget;
            d.label = label;
            auto made = device_.makeTexture(d);
            return made ? *made : nullptr;
        };
        if (level > 0 && (!fits(mips_, width, height) || mips_->mipmapLevelCount() != level + 1))
            mips_ = make(width, height, level + 1, "blurMips");
        if (!fits(across_, levelWidth, levelHeight)) across_ = make(levelWidth, levelHeight, 1, "blurAcross");
        if (level > 0 && !fits(down_, levelWidth, levelHeight)) down_ = make(levelWidth, levelHeight, 1, "blurDown");
        mips = level > 0 ? mips_ : source;
        across = across_;
        down = level > 0 ? down_ : destination;
    }
    if (!mips || !across || !down) return false;

    if (level > 0) {
        auto blit = commandBuffer.makeBlitCommandEncoder();
        if (!blit) return false;
        blit->copyTexture(source, 0, {0, 0}, {width, height, 1}, mips, 0, {0, 0});
        blit->generateMipmaps(mips);
        blit->endEncoding();
    }
    auto pass = [&](const std::shared_ptr<Texture>& from, float lod, const std::shared_ptr<Texture>& to, bool horizontal) {
        RenderPassDescriptor descriptor;
        descriptor.colorAttachment.texture = to;
        descriptor.colorAttachment.loadAction = LoadAction::dontCare;
        auto encoder = commandBuffer.makeRenderCommandEncoder(descriptor);
        if (!encoder) return false;
        BlurBlock block{};
        block.stepLodRadius[0] = horizontal ? 1.0f / float(levelWidth) : 0.0f;
        block.stepLodRadius[1] = horizontal ? 0.0f : 1.0f / float(levelHeight);
        block.stepLodRadius[2] = lod;
        block.stepLodRadius[3] = float(radius());
        std::copy(weights_.begin(), weights_.end(), block.weights);
        encoder->setRenderPipelineState(pipeline_);
        encoder->setFragmentTexture(from, 0);
        encoder->setFragmentSamplerState(sampler_, 0);
        encoder->setFragmentBytes(&block, sizeof block, 0);
        encoder->drawPrimitives(PrimitiveType::triangleStrip, 0, 4);
        encoder->endEncoding();
        return true;
    };
    if (!pass(mips, float(level), across, true)) return false;
    if (!pass(across, 0.0f, down, false)) return false;
    if (level > 0) BilinearScaler("blurUp").encode(commandBuffer, down, destination);
    return true;
}

}  // namespace video
