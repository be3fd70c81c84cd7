#pragma once
// The GPU renderer of one overlay output. Construction sizes the surfaces,
// compiles the overlay shader library through the render context, builds
// the pipelines, the sampler and the downscalers, draws the first frame and
// starts the frame clock. The owner pauses it (renderingPaused plus the
// clock), resumes it and tears it down.
//
// Each tick takes the newest render state, steps the animator, skips the
// frame when nothing visible can have changed, records the passes, redraws
// only the damaged rectangles and presents them (frame_tick.cpp, pacing in
// frame_pacing.cpp, replay and present in scene_replay.cpp).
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
#include "overlay/animator/animator_links.h"
#include "overlay/board/overlay_shader_prelude.h"
#include "overlay/engine/metal_render_context.h"
#include "overlay/engine/overlay_descriptor.h"
#include "overlay/engine/overlay_encoder.h"
#include "overlay/engine/overlay_skin.h"
#include "platform/gpu/bilinear_scaler.h"
#include "platform/gpu/display_link_driver.h"

struct Animator;
class BrandAssetTextureCache;
class CardAtlas;
class ChannelLogoAsset;
class OverlayAvatarCache;
class TextRenderer;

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
        // Draws into the frame's recording encoder (logical coordinates)
        // after the overlay's own passes. A renderer with such a scene cannot
        // tell whether it changed, so it never skips on an unchanged state; an
        // unchanged draw list still costs no GPU work.
        std::function<void(NativeOverlayRenderer&, OverlayEncoder&)> drawScene;
        // The overlay clock's pinned time (the snapshot harness), none while
        // it runs in real time. None: always real time.
        std::function<std::optional<double>()> clockPin;
        // What the animator asks of the application.
        AnimatorLinks animatorLinks;
        // Shared resources; none: the process's card atlas and a text renderer
        // of the context's device, no avatars, no channel logo, no brand assets.
        std::shared_ptr<TextRenderer> textRenderer;
        std::shared_ptr<CardAtlas> cardAtlas;
        std::shared_ptr<OverlayAvatarCache> avatarCache;
        std::shared_ptr<ChannelLogoAsset> channelLogoAsset;
        std::shared_ptr<BrandAssetTextureCache> brandAssetCache;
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
    // One frame: the pacing prologue, then the frame unless it is skipped.
    // Runs on the clock's thread, or the caller's when forced; force also
    // lets a paused renderer draw and ignores compositor pacing.
    void tick(bool force);
    // The program compositor's output tick: owes one frame and queues at most
    // one paced render on the clock's queue.
    void compositorDidTick();
    // The CPU and GPU seconds of the recent frames (call under diagLock).
    std::pair<std::vector<float>, std::vector<float>> frameTimingSamples() const;
    // Ring writes (call under diagLock).
    void recordCPUFrameTime(float seconds);
    void recordGPUFrameTime(float seconds);

    // The damage of one replay: none, the whole target; empty, nothing changed.
    using Damage = std::optional<std::vector<OverlayRect>>;
    Damage replayScene(const std::vector<OverlayDraw>& draws, platform::gpu::RenderPassDescriptor pass,
                       platform::gpu::CommandBuffer& commandBuffer);
    // Downsamples the render target (or `source`) into the present texture
    // (or `destination`), whole or over the damaged rectangles.
    void downsampleToPresent(platform::gpu::CommandBuffer& commandBuffer, const Damage& damage,
                             std::shared_ptr<platform::gpu::Texture> source = nullptr,
                             std::shared_ptr<platform::gpu::Texture> destination = nullptr);
    // Redraws the frame in full into side textures and counts differing texels.
    void verifyPartialRedraw(const std::vector<OverlayDraw>& draws, platform::gpu::CommandBuffer& commandBuffer);
    void logPartialStats();
    // A damage rectangle in present pixels: each of x, y, width, height halved.
    static std::array<std::int64_t, 4> presentRegion(const OverlayRect& rect);

    // Process-wide counters of every renderer's replays and verifications.
    struct PartialRedrawTotals {
        std::int64_t fullFrames = 0, partialFrames = 0, unchangedFrames = 0;
        double partialAreaSum = 0;
        std::int64_t verifiedFrames = 0, verifiedDiffered = 0, differingTexels = 0;
    };
    static PartialRedrawTotals partialRedrawTotals();

    // Raised around timed waits that count frames: no frame is skipped.
    static std::atomic<bool>& forceRedraw();
    // FC_NATIVE_SNAPSHOT and FC_SNAPSHOT_SPORTS_ART_ONLY both "1", read once.
    static bool snapshotSportsArtOnly();
    static bool partialRedrawOff();     // FC_OVERLAY_PARTIAL_OFF == "1", read once
    static bool partialVerifyOn();      // FC_OVERLAY_PARTIAL_VERIFY == "1", read once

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
    // The linear-light downsample as a fragment pass, preferred when made.
    PSO linearDownsampleFragmentPSO;

    // Frame thread only, from here to the snapshot fields.
    std::unique_ptr<Animator> animator;
    std::shared_ptr<TextRenderer> textRenderer;
    std::shared_ptr<CardAtlas> cardAtlas;
    std::shared_ptr<OverlayAvatarCache> avatarCache;
    std::shared_ptr<ChannelLogoAsset> channelLogoAsset;
    std::shared_ptr<BrandAssetTextureCache> brandAssetCache;
    OverlaySkin lastDrawnSkin;
    std::int64_t lastDrawnLogoGeneration = 0;
    std::int64_t lastDrawnTuneGeneration = INT64_MAX;  // the first frame always draws
    bool presentNeedsFull = true;
    bool presentBloomed = false;
    bool renderTargetValid = false;
    int partialFrames = 0, fullFrames = 0, unchangedFrames = 0;
    double partialAreaSum = 0;
    std::optional<std::string> fullReason;
    std::shared_ptr<platform::gpu::Texture> verifyRender, verifyPresent;
    std::shared_ptr<platform::gpu::Buffer> verifyCount;
    std::shared_ptr<platform::gpu::CommandBuffer> snapshotLastFrame;  // while the clock is pinned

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
    std::mutex paceLock;  // guards the four fields below
    double lastCompositorTickAt = 0;
    bool compositorFrameOwed = false;
    bool compositorRenderQueued = false;
    std::uint64_t pacedRenderCount = 0, clockTicksSkippedForPacing = 0;
    std::atomic<bool> renderingPaused{false};
    std::array<float, 2> surfaceSize{0, 0};

private:
    NativeOverlayRenderer(const OverlayDescriptor& descriptor, bool pacedByCompositor);
    bool buildPipelines(const Options& options);
    // The overlay clock: the pinned time, else the current absolute time.
    double overlayNow(bool& pinned) const;
    // The pacing prologue: whether this tick may draw (and the frame time).
    bool pacingAllows(bool force, double now, bool pinned);
    // The frame after the prologue.
    void frame(bool force, double now, bool pinned);
    // The overlay's own passes into the recording encoder.
    void drawPasses(const RenderState& state, OverlayEncoder& encoder, double now);
    // Whether the state and the animator keep the overlay drawing.
    bool continuousRedraw(const RenderState& state, double now);
    void frameCompleted(platform::gpu::CommandBuffer& commandBuffer, float cpuSeconds, double committedAt);
    std::function<void(NativeOverlayRenderer&, OverlayEncoder&)> drawScene_;
    std::function<std::optional<double>()> clockPin_;
    bool counted_ = false;
    std::mutex tickLock_;  // one frame at a time (clock and forced ticks)
};
