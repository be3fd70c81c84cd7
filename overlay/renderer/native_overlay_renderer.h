#pragma once
// The GPU renderer of one overlay output. Construction sizes the surfaces,
// compiles the overlay shader library through the render context, builds
// the pipelines, the sampler and the downscalers, draws the first frame and
// starts the frame clock. The owner pauses it (renderingPaused plus the
// clock), resumes it and tears it down.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/model/render_state_buffer.h"
#include "overlay/board/overlay_shader_prelude.h"
#include "overlay/engine/metal_render_context.h"
#include "overlay/engine/overlay_descriptor.h"
#include "overlay/engine/overlay_encoder.h"
#include "overlay/engine/overlay_skin.h"
#include "platform/gpu/bilinear_scaler.h"
#include "platform/gpu/display_link_driver.h"

class NativeOverlayRenderer : public std::enable_shared_from_this<NativeOverlayRenderer> {
public:
    struct Options {
        // The program picture's width; none reads the compositor's resolution.
        std::optional<int> programWidth;
        // None: the process's default device.
        MetalRenderContext::DeviceProvider deviceProvider;
        // The colours of the non-standard skins, for their shader variants.
        std::vector<overlay::board::SkinShaderColors> skinColors;
        // Appended to the library source (tests use it to break compilation).
        std::string extraShaderSource;
        // Replaces the fragment function of one required pipeline by name
        // (tests use it to make a pipeline fail).
        std::map<std::string, std::string> fragmentOverrides;
        // A clock made by the caller (tests), else a display-link driver
        // that keeps time while the display sleeps.
        std::function<std::shared_ptr<platform::gpu::DisplayLinkDriver>()> makeClock;
        // Draws the scene into the frame's recording encoder (logical
        // coordinates); none draws nothing yet (the passes arrive later).
        std::function<void(NativeOverlayRenderer&, OverlayEncoder&)> drawScene;
    };

    // The renderer, or none after its reason was logged.
    static std::shared_ptr<NativeOverlayRenderer> create(const OverlayDescriptor& descriptor, int supersample,
                                                         std::optional<double> targetFrameRate,
                                                         bool pacedByCompositor, Options options);
    static std::shared_ptr<NativeOverlayRenderer> create(const OverlayDescriptor& descriptor, int supersample,
                                                         std::optional<double> targetFrameRate,
                                                         bool pacedByCompositor) {
        return create(descriptor, supersample, targetFrameRate, pacedByCompositor, Options{});
    }
    ~NativeOverlayRenderer();

    // Surface sizes for a descriptor, a supersample and a program width.
    struct Sizes {
        int logicalWidth = 0, logicalHeight = 0;
        int presentScale = 1;
        int renderScale = 1;
    };
    static Sizes sizesFor(const OverlayDescriptor& descriptor, int supersample, int programWidth);
    // The whole library text for the scales and skins.
    static std::string shaderSource(double renderScale, double presentScale,
                                    const std::vector<overlay::board::SkinShaderColors>& skins);

    void teardown();
    void resume();
    // One frame: draws unless paused (or forced) and presents into the
    // present surface. Runs on the clock's thread, or the caller's when forced.
    void tick(bool force);
    // The CPU and GPU seconds of the recent frames (call under diagLock).
    std::pair<std::vector<float>, std::vector<float>> frameTimingSamples() const;

    static std::int64_t liveRendererCount();
    // FC_OVERLAY_COMPOSITOR_PACING_OFF == "1", read once.
    static bool compositorPacingOff();

    const OverlayDescriptor descriptor;
    std::shared_ptr<MetalRenderContext> context;
    std::shared_ptr<platform::gpu::DisplayLinkDriver> displayLink;

    using PSO = std::shared_ptr<platform::gpu::RenderPipelineState>;
    PSO solidPSO, texturedPSO, texturedRoundedClipPSO, sdfRoundedRectPSO, brandPlatePSO, brandPlateStyledPSO,
        solidRoundedClipPSO, sportsBoardPSO, diagHatchPSO, breakGradePSO, supernovaFallPSO, shadowRoundedRectPSO,
        neonRingPSO, equityRingPSO, card3DPSO, cardDimPSO, clearPSO;
    std::map<OverlaySkin::Case, PSO> diagHatchSkinPSOs, neonRingSkinPSOs;
    std::shared_ptr<platform::gpu::SamplerState> linearSampler;
    std::unique_ptr<platform::gpu::BilinearScaler> mpsDownscaler;
    std::shared_ptr<platform::gpu::ComputePipelineState> linearDownsamplePSO, comparePSO;

    std::vector<OverlayDraw> lastDraws;
    bool downsampleCarriesLight = false;
    std::atomic<bool> snapshotsEnabled{false};
    std::atomic<bool> snapshotWanted{true};
    std::mutex snapshotLock;  // guards latestSnapshot
    std::shared_ptr<platform::surface::Surface> latestSnapshot;

    RenderStateBuffer renderStateBuffer;
    std::optional<RenderState> lastRenderedState;  // frame thread
    bool wasAnimating = false;

    mutable std::mutex diagLock;  // guards the fields down to the rings
    std::vector<std::string> liveStatsCards;
    std::string statsCardDebug = "(none)";
    std::atomic<std::uint64_t> renderedFrameCount{0};
    std::atomic<std::uint64_t> stateUpdatesObserved{0};
    std::atomic<double> lastObservedPublishedAt{0};
    std::uint64_t redrawSkipped = 0;
    std::array<float, 600> frameCPURing{};
    int frameCPURingHead = 0, frameCPURingFilled = 0;
    std::array<float, 600> frameGPURing{};
    int frameGPURingHead = 0, frameGPURingFilled = 0;
    std::atomic<std::uint64_t> hitchCount{0};

    std::optional<double> targetFrameInterval;
    std::atomic<double> lastRenderTimestamp{0};
    std::atomic<double> nextRenderDue{0};
    const bool pacedByCompositor;
    std::mutex paceLock;  // guards lastCompositorTickAt
    double lastCompositorTickAt = 0;
    std::atomic<bool> renderingPaused{false};
    std::array<float, 2> surfaceSize{0, 0};

private:
    NativeOverlayRenderer(const OverlayDescriptor& descriptor, bool pacedByCompositor)
        : descriptor(descriptor), pacedByCompositor(pacedByCompositor) {}
    bool buildPipelines(const Options& options);
    void present(platform::gpu::CommandBuffer& commandBuffer);
    // Encodes the frame's draws: everything into a cleared target, or only
    // the dirty rectangles over the previous frame.
    void encodeScene(platform::gpu::CommandBuffer& commandBuffer, const std::vector<OverlayDraw>& draws,
                     const std::optional<std::vector<OverlayRect>>& dirty);
    std::function<void(NativeOverlayRenderer&, OverlayEncoder&)> drawScene_;
    bool counted_ = false;
    std::mutex tickLock_;  // one frame at a time (clock and forced ticks)
};
