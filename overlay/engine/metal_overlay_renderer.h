#pragma once
// The object through which the application runs the native overlay. It owns
// one native renderer made for one descriptor and a state timer on the main
// queue: thirty times a second the state tick takes the live game state,
// builds and completes a render state and pushes it into the renderer's
// buffer. Around that feed it keeps a kill switch that falls back to the
// view-based overlay, a perf line every 5 s and a frame dump on request.
// Main thread only, but for the two surface accessors.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "overlay/engine/frame_dump.h"
#include "overlay/engine/overlay_descriptor.h"
#include "overlay/renderer/native_overlay_renderer.h"

class MetalOverlayRenderer {
public:
    explicit MetalOverlayRenderer(OverlayDescriptor descriptor, std::optional<std::string> perfRole = std::nullopt);
    ~MetalOverlayRenderer();

    // True when running afterwards; false when the native renderer cannot be
    // made (the native overlay is then off for this run).
    bool start();
    void stop();
    void pushState();
    void pause();
    void resume();
    // The renderer's latest snapshot (switching snapshots on at first use).
    std::shared_ptr<platform::surface::Surface> latestFrame();
    // The surface previews show, and the one behind the present pixel buffer
    // (any thread: the preview broadcaster asks from its clock thread).
    std::shared_ptr<platform::surface::Surface> latestPreviewIOSurface() const;
    std::shared_ptr<platform::surface::Surface> latestIOSurface() const;

    // One event of the state timer (public for the harnesses).
    void stateTick();

    // The render-state completion steps.
    void applyAppState(RenderState& state);
    void markActedSeats(RenderState& state);
    void markCameraLessSeats(RenderState& state, const std::set<std::int64_t>& seatsWithWebcam);
    // The brand accent of the configuration as red, green, blue (0...1) and
    // alpha 1; white, or a text that does not parse, gives the house gold.
    static std::array<float, 4> brandAccentColor(std::string_view hex);

    const std::optional<std::string> perfRole;
    const OverlayDescriptor descriptor;
    std::shared_ptr<NativeOverlayRenderer> nativeHost;
    bool pauseRequested = false;
    bool isRunning = false;
    std::int64_t consecutiveTimerFailures = 0;
    static constexpr std::int64_t killSwitchThreshold = 30;
    std::int64_t diagTickCount = 0;
    std::uint64_t logoGateDiagTick = 0;
    double diagLastLogTime = 0;
    std::int64_t lastPerfFpsBucket = -999;
    std::int64_t lastPerfHadFrame = -1;
    std::uint64_t lastPerfHitchesDelta = 0;
    double lastPerfEmitAt = 0;
    std::uint64_t lastRenderedFramesSnapshot = 0;
    std::uint64_t lastHitchCountSnapshot = 0;
    std::int64_t dumpPollTickCounter = 0;
    std::set<std::int64_t> actedThisHandSeats;
    std::optional<bool> heldShowsCameraLessSeats;

    // Injection points for harnesses: the renderer's options, the frame-dump
    // folder and the clock (absolute seconds).
    NativeOverlayRenderer::Options rendererOptions;
    overlay::engine::FrameDumpPaths dumpPaths = overlay::engine::FrameDumpPaths::standard();
    std::function<double()> now;
    // The last perf line written (for tests and telemetry).
    std::string lastPerfLine;

private:
    void scheduleNextTick();
    void pollFrameDump();
    void perfCheck(double t);
    void recordTickFailure();
    std::shared_ptr<bool> timerAlive_;
    // Guards nativeHost's assignments (main thread) against the surface
    // reads of other threads; main-thread reads need no lock.
    mutable std::mutex hostRefLock_;
};
