#include "overlay/engine/metal_overlay_renderer.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "brand/model/brand_records.h"
#include "core/game/game_state_manager.h"
#include "core/services/config_manager.h"
#include "core/services/core_services_perf_metrics.h"
#include "core/services/log.h"
#include "features/scenes/seat_assignment_manager.h"
#include "overlay/engine/graphic_style_manager.h"
#include "overlay/engine/overlay_state_hold.h"
#include "overlay/viewbased/game_state_source.h"
#include "platform/dispatch/dispatch_queue.h"
#include "selftests/shorts_sponsor_stream/small_machine.h"

namespace {

// Seconds since 2001-01-01 (the reference clock of the overlay's timing).
double absoluteNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
}

std::string upper(std::string text) {
    for (auto& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

double percentile(std::vector<float> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, size_t(std::floor(double(values.size()) * q)));
    return values[index];
}

}  // namespace

MetalOverlayRenderer::MetalOverlayRenderer(OverlayDescriptor d, std::optional<std::string> role)
    : perfRole(std::move(role)), descriptor(d), now(absoluteNow) {}

MetalOverlayRenderer::~MetalOverlayRenderer() { stop(); }

bool MetalOverlayRenderer::start() {
    if (isRunning) return true;
    const bool vertical = descriptor.aspect == OverlayAspect::vertical;
    const int scale = vertical ? 1 : MetalRenderContext::overlayRenderScale();
    const double rate = vertical ? 30.0 : 60.0;
    auto renderer = NativeOverlayRenderer::create(descriptor, scale, rate, !vertical, rendererOptions);
    if (!renderer) {
        GraphicStyleManager::shared().nativeOverlaySessionDisabled = true;
        Log::write(Log::general,
                   "[MetalOverlay] native renderer unavailable for this run of the application — the overlay falls "
                   "back to the view-based image renderer",
                   Log::Level::warning);
        return false;
    }
    {
        std::lock_guard guard(hostRefLock_);
        nativeHost = renderer;
    }
    if (pauseRequested) {
        nativeHost->renderingPaused = true;
        nativeHost->displayLink->pause();
    }
    if (auto folder = overlay::engine::prepareFrameDumpFolder(dumpPaths); folder) {
        Log::write(Log::general, "[MetalOverlay] frame dump: create " + dumpPaths.trigger.string() + " to write " +
                                     dumpPaths.frame.string(), Log::Level::default_);
    } else {
        Log::write(Log::general, "[MetalOverlay] frame dump unavailable: " + folder.error(), Log::Level::warning);
    }
    timerAlive_ = std::make_shared<bool>(true);
    scheduleNextTick();
    isRunning = true;
    Log::write(Log::general,
               std::string("[MetalOverlay] Started via Native (") + (vertical ? "1080\u00D71920" : "1920\u00D71080") +
                   ", mode=" + std::string(caseName(descriptor.gameMode)) + ") — Metal/IOSurface, no NSWindow / SCK",
               Log::Level::default_);
    return true;
}

void MetalOverlayRenderer::stop() {
    if (!isRunning) return;
    if (timerAlive_) *timerAlive_ = false;
    timerAlive_.reset();
    if (nativeHost) nativeHost->teardown();
    {
        std::lock_guard guard(hostRefLock_);
        nativeHost.reset();
    }
    isRunning = false;
    Log::write(Log::general, "[MetalOverlay] Stopped renderer", Log::Level::default_);
}

void MetalOverlayRenderer::scheduleNextTick() {
    std::weak_ptr<bool> alive = timerAlive_;
    const auto interval = std::chrono::duration_cast<platform::dispatch::Duration>(std::chrono::duration<double>(1.0 / 30));
    platform::dispatch::DispatchQueue::main().asyncAfter(interval, [this, alive] {
        auto token = alive.lock();
        if (!token || !*token) return;
        stateTick();
        if (auto still = alive.lock(); still && *still) scheduleNextTick();
    });
}

void MetalOverlayRenderer::pause() {
    pauseRequested = true;
    if (nativeHost) {
        nativeHost->renderingPaused = true;
        nativeHost->displayLink->pause();
    }
}

void MetalOverlayRenderer::resume() {
    pauseRequested = false;
    if (nativeHost) nativeHost->resume();
}

std::shared_ptr<platform::surface::Surface> MetalOverlayRenderer::latestFrame() {
    if (!nativeHost) return nullptr;
    if (!nativeHost->snapshotsEnabled) {
        nativeHost->snapshotsEnabled = true;
        nativeHost->snapshotWanted = true;
    }
    std::lock_guard guard(nativeHost->snapshotLock);
    return nativeHost->latestSnapshot;
}

std::shared_ptr<platform::surface::Surface> MetalOverlayRenderer::latestPreviewIOSurface() const {
    std::shared_ptr<NativeOverlayRenderer> host;
    {
        std::lock_guard guard(hostRefLock_);
        host = nativeHost;
    }
    if (!host) return nullptr;
    const auto& context = *host->context;
    return context.presentScale >= 2 ? context.presentSurface : context.renderSurface;
}

std::shared_ptr<platform::surface::Surface> MetalOverlayRenderer::latestIOSurface() const {
    std::lock_guard guard(hostRefLock_);
    return nativeHost ? nativeHost->context->presentPixelBuffer : nullptr;
}

void MetalOverlayRenderer::pushState() {
    if (!nativeHost) return;
    auto manager = GameStateManager::current();
    if (!manager) return;
    // Through the hold, so the overlay keeps pace with a delayed stream.
    RenderState state = RenderState::build(OverlayStateHold::shared().snapshot(*manager, now()));
    applyAppState(state);
    markActedSeats(state);
    std::set<std::int64_t> webcams;
    for (const auto& [seat, webcam] : SeatAssignmentManager::shared().seatToWebcam.get()) webcams.insert(seat);
    markCameraLessSeats(state, webcams);
    nativeHost->renderStateBuffer.push(state);
}

void MetalOverlayRenderer::recordTickFailure() {
    if (++consecutiveTimerFailures < killSwitchThreshold) return;
    Log::write(Log::general,
               "[MetalOverlay] ⚠️ Kill-switch tripped: " + std::to_string(killSwitchThreshold) +
                   " consecutive state-tick failures. The native renderer is stopped for this run of the application "
                   "only; the persistent setting is left unchanged (fix the cause and relaunch). The overlay falls "
                   "back to the view-based image renderer.",
               Log::Level::warning);
    GraphicStyleManager::shared().nativeOverlaySessionDisabled = true;
    stop();
}

void MetalOverlayRenderer::stateTick() {
    if (!nativeHost) {
        recordTickFailure();
        return;
    }
    if (core::PerfMetrics::enabled()) core::PerfMetrics::heartbeat("overlay.tick");
    if (pauseRequested) return;
    pollFrameDump();
    if (GameStateManager::current()) {
        ++logoGateDiagTick;
        pushState();
    }
    consecutiveTimerFailures = 0;
    ++diagTickCount;
    const double t = now();
    if (t - diagLastLogTime >= 5) perfCheck(t);
}

void MetalOverlayRenderer::pollFrameDump() {
    if (++dumpPollTickCounter % 30 != 0) return;
    using overlay::engine::DumpTrigger;
    const DumpTrigger trigger = overlay::engine::checkDumpTrigger(dumpPaths);
    if (trigger == DumpTrigger::absent) return;
    if (trigger == DumpTrigger::refused) {
        // Not a plain file of ours (a link, a folder): never followed nor removed.
        Log::write(Log::general, "[MetalOverlay] frame dump trigger is not a plain file — ignored", Log::Level::warning);
        return;
    }
    if (nativeHost && overlay::engine::writeFrameDump(dumpPaths, *nativeHost->context->presentPixelBuffer))
        Log::write(Log::general, "[MetalOverlay] frame dump → " + dumpPaths.frame.string(), Log::Level::default_);
    std::error_code ignored;
    std::filesystem::remove(dumpPaths.trigger, ignored);
}

void MetalOverlayRenderer::perfCheck(double t) {
    const double elapsed = t - diagLastLogTime;
    diagLastLogTime = t;
    auto& host = *nativeHost;
    const double publishedAt = host.lastObservedPublishedAt.load();
    char lag[32] = "n/a";
    if (publishedAt > 0) {
        double ms = (t - publishedAt) * 1000;
        if (ms >= 0) std::snprintf(lag, sizeof lag, "%.1fms", ms);
    }
    std::vector<float> cpu, gpu;
    std::uint64_t skipped;
    {
        std::lock_guard guard(host.diagLock);
        std::tie(cpu, gpu) = host.frameTimingSamples();
        skipped = host.redrawSkipped;
    }
    const std::uint64_t rendered = host.renderedFrameCount.load();
    const std::uint64_t frames = rendered - lastRenderedFramesSnapshot;
    lastRenderedFramesSnapshot = rendered;
    const std::uint64_t hitchTotal = host.hitchCount.load();
    const std::uint64_t hitches = hitchTotal - lastHitchCountSnapshot;
    lastHitchCountSnapshot = hitchTotal;
    double gpuMean = 0;
    for (float g : gpu) gpuMean += g;
    gpuMean = gpu.empty() ? 0 : gpuMean / double(gpu.size()) * 1000;
    const double fps = elapsed > 0 ? double(frames) / elapsed : 0;
    const auto bucket = static_cast<std::int64_t>(std::round(fps));
    const double emitTime = now();
    const bool quiet = bucket == lastPerfFpsBucket && lastPerfHadFrame == 1 && hitches == 0 &&
                       lastPerfHitchesDelta == 0 && emitTime - lastPerfEmitAt < 30;
    if (!quiet) {
        bool compositor = false;
        if (host.pacedByCompositor && !NativeOverlayRenderer::compositorPacingOff()) {
            std::lock_guard guard(host.paceLock);
            compositor = t - host.lastCompositorTickAt < 0.25;
        }
        const std::string role = perfRole ? *perfRole : descriptor.aspect == OverlayAspect::vertical ? "shorts" : "broadcast";
        char line[512];
        std::snprintf(line, sizeof line,
                      "[Perf/%s] fps=%.1f | cpu p50=%.1fms p95=%.1fms p99=%.1fms | gpu mean=%.2fms | hitches=%lu "
                      "(>16.7ms) | pubLag=%s | stateUpd=%lu redrawSkipped=%lu ticks=%d frame=%s | paced=%s",
                      role.c_str(), fps, percentile(cpu, 0.5) * 1000, percentile(cpu, 0.95) * 1000,
                      percentile(cpu, 0.99) * 1000, gpuMean, (unsigned long)hitches, lag,
                      (unsigned long)host.stateUpdatesObserved.load(), (unsigned long)skipped, int(diagTickCount), "yes",
                      compositor ? "compositor" : "clock");
        lastPerfLine = line;
        Log::write(Log::general, lastPerfLine, Log::Level::default_);
        lastPerfEmitAt = emitTime;
    }
    lastPerfFpsBucket = bucket;
    lastPerfHadFrame = 1;
    lastPerfHitchesDelta = hitches;
}

void MetalOverlayRenderer::applyAppState(RenderState& state) {
    auto& config = ConfigManager::shared();
    const bool vertical = descriptor.aspect == OverlayAspect::vertical;
    state.cardCamSeatsHidden = false;
    state.breakChipCountsOnly = config.betweenHandsBreakChipCounts.get();
    state.channelLogoEnabled = true;
    state.handTransitionEnabled = config.handTransition.get();
    state.holdPotUntilHandEnds = config.holdPotUntilHandEnds.get();
    state.handTransitionVolume = static_cast<float>(config.handTransitionVolume.get());
    state.brandAccent = brandAccentColor(config.brandAccentHex.get());
    state.tournamentTitleEnabled = true;
    state.channelLogoCenterX = static_cast<float>(config.channelLogoCenterX);
    state.channelLogoCenterY = static_cast<float>(config.channelLogoCenterY);
    state.channelLogoScale = static_cast<float>(config.channelLogoScale);
    state.channelLogoVertCenterX = static_cast<float>(config.channelLogoVertCenterX);
    state.channelLogoVertCenterY = static_cast<float>(config.channelLogoVertCenterY);
    state.channelLogoVertScale = static_cast<float>(config.channelLogoVertScale);

    const auto placements =
        config.placementsForScreen(state.tournamentEnabled ? BrandSuite::tournament : BrandSuite::cash);
    state.brandPlacements.clear();
    state.brandPlacements.reserve(placements.size());
    for (const auto& placement : placements) {
        state.brandPlacements.push_back(placement.makeRender());
        // A brand item placed on this overlay's canvas takes the title's place.
        if (placement.vertical == vertical) state.tournamentTitleEnabled = false;
    }

    state.hideFCWordmark = true;
    state.statsCardsAllowed = true;
    state.sportsMode = config.sportsMode.get() && !vertical;
    state.skin = config.broadcastSkin.get();
    auto manager = GameStateManager::current();
    state.startingSoon = manager && manager->showStartingSoon.get() && !manager->isPlayingIntro.get() &&
                         !selftests::adBreakSelfTestHold().load();
    // No stream delay is known to the overlay yet, so viewers count down to
    // the configured instant itself.
    state.startingSoonCountdownTo = config.startingSoonCountdownTo.get();
}

std::array<float, 4> MetalOverlayRenderer::brandAccentColor(std::string_view hex) {
    while (!hex.empty() && std::isspace(static_cast<unsigned char>(hex.front()))) hex.remove_prefix(1);
    while (!hex.empty() && std::isspace(static_cast<unsigned char>(hex.back()))) hex.remove_suffix(1);
    const PackedColor packed = packColor(hex, 1.0);
    const float r = float((packed >> 16) & 0xFF) / 255.0f;
    const float g = float((packed >> 8) & 0xFF) / 255.0f;
    const float b = float(packed & 0xFF) / 255.0f;
    // White is also what a text that does not parse gives: the house gold then.
    if (r >= 0.999f && g >= 0.999f && b >= 0.999f) return {0.961f, 0.78f, 0.29f, 1.0f};
    return {r, g, b, 1.0f};
}

void MetalOverlayRenderer::markActedSeats(RenderState& state) {
    if (state.handPhase != "active" && state.handPhase != "showdown") {
        actedThisHandSeats.clear();
        return;
    }
    for (const auto& seat : state.seats) {
        if (!seat.inHand) {
            actedThisHandSeats.erase(seat.seatId);
            continue;
        }
        const std::string action = upper(seat.lastAction);
        if (action.empty() || action == "POST" || action.rfind("POST ", 0) == 0 || action.rfind("STRADDLE", 0) == 0)
            continue;
        actedThisHandSeats.insert(seat.seatId);
    }
    for (auto& seat : state.seats)
        if (seat.inHand && actedThisHandSeats.count(seat.seatId)) seat.actedEarlierThisHand = true;
}

void MetalOverlayRenderer::markCameraLessSeats(RenderState& state, const std::set<std::int64_t>& webcams) {
    std::int64_t with = 0, without = 0;
    for (const auto& seat : state.seats) {
        if (seat.name.empty()) continue;
        (webcams.count(seat.seatId) ? with : without) += 1;
    }
    const bool decision = with >= without || with == 0;
    if (state.handPhase == "waiting" || state.handPhase == "idle" || !heldShowsCameraLessSeats)
        heldShowsCameraLessSeats = decision;
    for (auto& seat : state.seats)
        if (!webcams.count(seat.seatId)) {
            seat.hasNoCamera = true;
            seat.showsWithoutCamera = *heldShowsCameraLessSeats;
        }
}
