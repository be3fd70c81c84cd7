#pragma once
// The Gaussian blur of the program feed (the stand-in for Metal Performance
// Shaders' Gaussian blur, edges clamped). A large sigma is blurred on a
// box-filtered mip level of the frame (the box's own spread is taken out of
// the Gaussian), as two separable passes, then scaled back up bilinearly, so
// the cost stays flat whatever the sigma.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/device.h"

namespace video {

// The blur passes' own shader text (not part of the compositor library).
const std::string& gaussianBlurShaderSource();

// One sigma's kernel: the mip level it runs on and the separable weights.
class GaussianBlurKernel {
public:
    GaussianBlurKernel(platform::gpu::Device& device, float sigma);
    float sigma() const { return sigma_; }
    std::uint32_t level() const { return level_; }
    // Taps on each side of the centre at the working level.
    int radius() const { return int(weights_.size()) - 1; }
    const std::vector<float>& weights() const { return weights_; }

    // Encodes the blur of `source` into `destination` (same size, BGRA).
    // Nothing is encoded when the kernel could not be built.
    bool encode(platform::gpu::CommandBuffer& commandBuffer, const std::shared_ptr<platform::gpu::Texture>& source,
                const std::shared_ptr<platform::gpu::Texture>& destination);

    static constexpr int kMaxRadius = 31;

private:
    struct Work;
    platform::gpu::Device& device_;
    float sigma_;
    std::uint32_t level_ = 0;
    std::vector<float> weights_;  // centre first
    std::shared_ptr<platform::gpu::RenderPipelineState> pipeline_;
    std::shared_ptr<platform::gpu::SamplerState> sampler_;
    std::mutex texturesLock_;  // guards the working textures
    std::shared_ptr<platform::gpu::Texture> mips_, across_, down_;
};

}  // namespace video
