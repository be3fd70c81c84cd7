#pragma once
// The GPU compositor of the program picture. For each output frame it takes
// the on-air camera frame, the overlay (a shared BGRA surface or a picture in
// memory, premultiplied), the camera's grade and the output size, and hands
// back a pooled program-size BGRA surface that goes straight to the encoder.
// Besides the composite it renders the graded, denoised video leg, the
// crossfade between two overlays, the dissolve between two camera frames, a
// Gaussian blur of the feed and an overlay alone on black.
//
// Every operation answers nothing when anything fails (no pipeline, no
// texture, no frame from a pool, a command buffer that did not complete); the
// caller then draws that one frame on the CPU. The next frame tries the GPU
// again. Operations may be called from any thread; each blocks until its GPU
// work is finished, so a returned frame holds its pixels.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/image/bgra_image.h"
#include "video/compositor/compositor_shader_blocks.h"

namespace platform::surface {
class Surface;
class SurfacePool;
}

namespace video {

class CompositorFramePool;
class GaussianBlurKernel;

using PixelBuffer = std::shared_ptr<platform::surface::Surface>;

class MetalCompositor {
public:
    using DeviceProvider = std::function<platform::Result<std::shared_ptr<platform::gpu::Device>, std::string>()>;

    struct Options {
        // The device; the process's default device when empty.
        DeviceProvider device;
        // The shader text; the compositor library when empty.
        std::string shaderSource;
        // Absolute seconds for failure-report pacing and pool ages; the
        // dispatch clock when empty.
        std::function<double()> clock;
        // The overlay clock (supernova timing, frost freshness); the snapshot
        // harness's pinned clock or real time when empty.
        std::function<double()> overlayClock;
    };

    // The process's compositor, made on first use; null when it could not be
    // made (then every caller draws on the CPU).
    static MetalCompositor* shared();
    // A compositor of its own; null on failure (see shared()).
    static std::unique_ptr<MetalCompositor> create(const Options& options);

    ~MetalCompositor();
    MetalCompositor(const MetalCompositor&) = delete;
    MetalCompositor& operator=(const MetalCompositor&) = delete;

    PixelBuffer composite(const PixelBuffer& camera, const platform::image::BgraImage& overlay, bool intro,
                          CamGrade grade, std::int64_t width, std::int64_t height);
    // The same with a published (immutable) overlay picture: its texture is
    // uploaded once and reused for as long as the same picture comes back.
    PixelBuffer composite(const PixelBuffer& camera, const std::shared_ptr<const platform::image::BgraImage>& overlay,
                          bool intro, CamGrade grade, std::int64_t width, std::int64_t height);
    PixelBuffer composite(const PixelBuffer& camera, const PixelBuffer& overlay, bool intro, CamGrade grade,
                          std::int64_t width, std::int64_t height);
    PixelBuffer compositeVideoOnly(const PixelBuffer& camera, CamGrade grade, std::int64_t width, std::int64_t height);
    PixelBuffer crossfade(const PixelBuffer& camera, const platform::image::BgraImage& oldOverlay,
                          const platform::image::BgraImage& newOverlay, CamGrade grade, std::int64_t width,
                          std::int64_t height, float progress);
    // Nothing unless both frames have the same size.
    PixelBuffer dissolve(const PixelBuffer& from, const PixelBuffer& to, float progress);
    // sigma is rounded to a whole number (at least 1); one kernel per whole sigma.
    PixelBuffer blur(const PixelBuffer& frame, float sigma);
    PixelBuffer renderStandalone(const platform::image::BgraImage& image);

    struct VideoLeg {
        std::shared_ptr<platform::gpu::Texture> texture;
        CamGrade grade;  // pass-through, sized so the composite samples the leg 1:1
    };
    std::optional<VideoLeg> renderVideoLeg(const std::shared_ptr<platform::gpu::Texture>& camera, const CamGrade& grade,
                                           std::int64_t width, std::int64_t height);
    PixelBuffer makeOutputBuffer(std::int64_t width, std::int64_t height);

    // The 4:2:0 picture of a frame this compositor drew, converted on the GPU
    // from the texture it was drawn in and read back as NV12 (BT.709, limited
    // range): a third of the bytes of the BGRA frame, and no conversion left
    // for the encoder. Nothing when the frame is not one of its composites,
    // its width is not a multiple of 8 or its height of 4, or the GPU fails
    // (the encoder then converts the BGRA frame itself).
    PixelBuffer planarFrame(const PixelBuffer& frame);

    // True when a composite with this grade would be the plain premultiplied
    // over at this moment: no supernova, frost or room light, grade off. On a
    // software rasteriser the caller's CPU blend draws that same picture for
    // a fraction of the CPU time the shader takes.
    bool composesPlainOver(const CamGrade& grade) const;

    // The program compositor's word that the on-air source changed: the next
    // leg pass does not blend with the old source's history.
    void invalidateVideoLegHistory() { historyInvalidated_.store(true); }

    // GPU seconds of the passes and their number since the last take.
    struct GPUTime {
        double seconds = 0;
        std::int64_t passes = 0;
    };
    static GPUTime takeCompositorGPUTime();

    const std::shared_ptr<platform::gpu::Device>& device() const { return device_; }
    // Which of the five pipelines exist (by fragment name).
    bool hasPipeline(const std::string& fragment) const;
    // Drops one pipeline, as if it had not built (tests of the fallbacks).
    void dropPipelineForTesting(const std::string& fragment);
    // The whole sigmas a kernel was made for.
    std::set<std::int64_t> blurKernelSigmas() const;
    // The history flag the last leg pass was given.
    float lastHistoryFlag() const { return lastHistoryFlag_; }
    // Counts a failure as a command buffer that did not complete would.
    void noteGPUFailureForTesting(int status, const std::string& error) { noteFailure(status, error); }

    // The whole sigma a blur uses (halves away from zero, at least 1).
    static std::int64_t blurKernelKey(float sigma);

private:
    explicit MetalCompositor(const Options& options);
    bool build(const Options& options);

    using TexturePtr = std::shared_ptr<platform::gpu::Texture>;
    // The texture of a surface; the last few are kept, so a surface that
    // comes back (the overlay's, a held camera frame) is uploaded again only
    // when its pixels changed.
    TexturePtr wrap(const PixelBuffer& buffer);
    TexturePtr upload(const platform::image::BgraImage& image) const;
    TexturePtr clearTexture();
    struct Output {
        PixelBuffer frame;
        TexturePtr texture;
    };
    std::optional<Output> takeFrom(std::shared_ptr<CompositorFramePool>& pool, std::mutex& lock, std::int64_t width,
                                   std::int64_t height, std::size_t minimum, std::size_t threshold);
    struct Bytes {
        const void* data;
        std::size_t length;
        std::uint32_t index;
    };
    bool runPass(const std::shared_ptr<platform::gpu::RenderPipelineState>& pipeline, const TexturePtr& target,
                 std::initializer_list<TexturePtr> textures, std::initializer_list<Bytes> bytes);
    bool finish(const std::shared_ptr<platform::gpu::CommandBuffer>& commandBuffer);
    void noteFailure(int status, const std::string& error);
    NovaFX supernovaBlock(double now) const;
    PixelBuffer compositeTextures(const TexturePtr& video, const PixelBuffer& camera, const TexturePtr& overlay,
                                  bool intro, CamGrade grade, std::int64_t width, std::int64_t height, bool withFrost);

    std::shared_ptr<platform::gpu::Device> device_;
    std::shared_ptr<platform::gpu::CommandQueue> commandQueue_;
    std::function<double()> clock_;
    std::function<double()> overlayClock_;

    std::mutex pipelinesLock_;  // guards the five pipelines (tests drop them)
    std::map<std::string, std::shared_ptr<platform::gpu::RenderPipelineState>> pipelines_;
    std::shared_ptr<platform::gpu::RenderPipelineState> pipeline(const std::string& fragment);

    // The video leg: one pass at a time, as its textures ping-pong.
    std::mutex videoLegLock_;  // guards the leg fields below
    TexturePtr videoLegHistory_, videoLegCurrent_;
    bool videoLegHistoryValid_ = false;
    std::int64_t videoLegWidth_ = 0, videoLegHeight_ = 0;
    float videoLegHistoryKey_[3] = {0, 0, 0};
    std::atomic<bool> historyInvalidated_{false};
    std::atomic<float> lastHistoryFlag_{0};

    std::mutex poolLock_;  // guards outputPool_
    std::shared_ptr<CompositorFramePool> outputPool_;
    std::mutex dissolvePoolLock_;  // guards dissolvePool_
    std::shared_ptr<CompositorFramePool> dissolvePool_;
    std::mutex blurPoolLock_;  // guards blurPool_
    std::shared_ptr<CompositorFramePool> blurPool_;

    std::mutex wrappedLock_;  // guards wrapped_ (most recently used last)
    std::vector<TexturePtr> wrapped_;
    std::mutex uploadedLock_;  // guards the overlay picture and its texture
    std::shared_ptr<const platform::image::BgraImage> uploadedImage_;
    TexturePtr uploadedTexture_;

    // The composites' textures by their surfaces, for planarFrame.
    std::mutex outputTexturesLock_;  // guards outputTextures_
    std::map<const platform::surface::Surface*, std::weak_ptr<platform::gpu::Texture>> outputTextures_;
    std::mutex planarLock_;  // guards the packed target and the NV12 pool; one conversion at a time
    TexturePtr planarTarget_;
    std::shared_ptr<platform::surface::SurfacePool> planarPool_;

    mutable std::mutex stateLock_;  // guards the failure report, the clear texture and the kernels
    double lastGPUErrorLogTime_ = 0;
    std::int64_t gpuErrorCount_ = 0;
    TexturePtr cachedClearTexture_;
    std::map<std::int64_t, std::shared_ptr<GaussianBlurKernel>> blurKernels_;
};

}  // namespace video
