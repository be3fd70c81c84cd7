// The output tick: once per program frame period on tcpQueue it measures
// its pacing, picks the program source frame, drops a stale source, checks
// that something consumes the program and then produces, encodes and
// safeguards exactly one program frame.
#include <cmath>
#include <cstdio>

#include "cameras/phone/health/compositor_pull_stall_detector.h"
#include "cameras/phone/moq_manager/moq_camera_manager.h"
#include "overlay/engine/metal_overlay_renderer.h"
#include "platform/surface/surface.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/compositor/broadcast_delay_buffer.h"
#include "video/compositor/program_encode_worker.h"
#include "video/compositor/video_compositor.h"
#include "video/compositor/video_pipeline_log.h"

namespace {

using video::PipelineLogLevel;
using video::PipelineStage;

void comp(const std::string& message, PipelineLogLevel level = PipelineLogLevel::info,
          std::optional<std::string_view> key = std::nullopt, double interval = 10) {
    video::pipelineLog(PipelineStage::comp, message, level, key, interval);
}

std::string c8(const std::optional<std::string>& id) { return id ? id->substr(0, 8) + "…" : "nil"; }

std::string fixed(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

bool cutKeyframeOld() {
    static const bool on = [] {
        const char* v = std::getenv("FC_CUT_KEYFRAME_OLD");
        return v && std::string(v) == "1";
    }();
    return on;
}

// The native renderer's per-tick pacing call, where the renderer offers one.
template <class Host>
void paceHost(Host& host) {
    if constexpr (requires { host.compositorTick(); }) host.compositorTick();
}

}  // namespace

PixelBufferRef VideoCompositor::tickOnceForTest() {
    tcpQueue_.sync([this] {
        outputTick();
        encodeWorker_->drain();
    });
    return latestVideoBuffer();
}

void VideoCompositor::tickWithoutWaitingForEncodeForTest() {
    tcpQueue_.sync([this] { outputTick(); });
}

void VideoCompositor::drainEncodesForTest() {
    tcpQueue_.sync([this] { encodeWorker_->drain(); });
}

void VideoCompositor::setLatestVideoBufferForTest(PixelBufferRef frame) {
    const bool present = frame != nullptr;
    {
        std::lock_guard guard(crossThreadRefLock_);
        latestVideoBuffer_ = std::move(frame);
    }
    tcpQueue_.sync([this, present] { lastSourceFrameTime_ = present ? now() : 0; });
}

void VideoCompositor::outputTick() {
    const double t = now();
    pacingGuard(t);
    detectRemoteSwap(t);
    std::optional<std::string> remote;
    {
        std::lock_guard guard(crossThreadRefLock_);
        remote = activeRemoteCameraID_;
    }
    if (remote) {
        remotePull(t);
    } else {
        localPull(t);
    }
    stalenessCheck(t);
    {
        std::lock_guard guard(tickStatsLock_);
        tickStats_.ticks += 1;
    }
    const bool consumed = outputConsumed();
    lastTickPassedGate_.store(consumed);
    if (consumed) {
        diagnosticLine(t);
        auto encoder = h264Encoder();
        if (encoder && encoder->snapshot().warmupRunning) {
            encoder->setCompositorIsFeeding(true);
        } else {
            produceProgramFrame();
        }
    }
    if (pacedOverlayRenderer_ && pacedOverlayRenderer_->nativeHost) paceHost(*pacedOverlayRenderer_->nativeHost);
}

void VideoCompositor::pacingGuard(double t) {
    const double period = 1.0 / programFrameRate();
    std::lock_guard guard(tickStatsLock_);
    auto& s = tickStats_;
    if (lastOutputTickAt_ == 0) {
        s.tickWindowStart = t;
    } else {
        const double d = t - lastOutputTickAt_;
        if (d >= 2) {
            if (d < 30)
                comp("[Perf/broadcast] output timer stalled " + fixed("%.1f", d) +
                         "s — treating as suspension (sleep / App Nap), not overload; tick-deficit window discarded",
                     PipelineLogLevel::warning);
            s.tickWindowStart = t;
            s.missedTickEstimate = 0;
        } else {
            if (d > 1.75 * period) s.missedTickEstimate += std::max<std::int64_t>(0, std::llround(d / period) - 1);
            if (t - s.tickWindowStart >= 30) {
                const double window = t - s.tickWindowStart;
                const std::int64_t expected = std::max<std::int64_t>(1, static_cast<std::int64_t>(window / period));
                if (expected < 10 * s.missedTickEstimate)
                    comp("[Perf/broadcast] tick deficit: ~" + std::to_string(s.missedTickEstimate) + "/" +
                             std::to_string(expected) + " output ticks missed over " +
                             std::to_string(static_cast<long long>(window)) +
                             "s — machine overloaded (timeline holds, no longer compresses)",
                         PipelineLogLevel::warning);
                s.tickWindowStart = t;
                s.missedTickEstimate = 0;
            }
        }
    }
    lastOutputTickAt_ = t;
}

void VideoCompositor::detectRemoteSwap(double t) {
    std::optional<std::string> current;
    {
        std::lock_guard guard(crossThreadRefLock_);
        current = activeRemoteCameraID_;
    }
    if (current == lastRemoteCameraID_) return;
    comp("Remote-cam swap: " + c8(lastRemoteCameraID_) + " → " + c8(current) +
         " — IDR requested, holding previous frame for stale-source grace");
    if (cutKeyframeOld()) {
        setEncoderForceKeyframe();
        pendingKeyframeOnNextNewSceneFrame_ = true;
    } else {
        cutKeyframe_.arm(t);
    }
    if (lastRemoteCameraID_) CompositorPullStallDetector::shared().reset(*lastRemoteCameraID_);
    if (current) CompositorPullStallDetector::shared().reset(*current);
    lastRemoteCameraID_ = current;
    lastRemoteSwapAt_ = t;
    remoteDeliveredSinceSwap_ = !current.has_value();
}

void VideoCompositor::remotePull(double t) {
    std::string camera;
    {
        std::lock_guard guard(crossThreadRefLock_);
        camera = activeRemoteCameraID_.value_or("");
    }
    auto& buffer = BroadcastDelayBuffer::shared();
    bool viaMoQ = false;
    auto frame = buffer.pullLatestVideo("cloud_" + camera, t);
    if (!frame) {
        frame = buffer.pullLatestVideo("moq_" + camera, t);
        viaMoQ = true;
    }
    CompositorPullStallDetector::shared().recordPull(camera, frame.has_value(), t);
    if (!frame) {
        const double lagMs = (now() - t) * 1000;
        auto snapshot = buffer.diagnosticSnapshot("moq_" + camera, t);
        if (snapshot.queueDepth < 1) snapshot = buffer.diagnosticSnapshot("cloud_" + camera, t);
        const double oldest = snapshot.oldestCaptureAge.value_or(0);
        const double target = snapshot.targetDelayMs / 1000.0;
        const bool releasable = snapshot.queueDepth > 0 && oldest >= target;
        if (releasable || lagMs > 5)
            comp("[diag/pull-clock] camID=" + camera.substr(0, 8) + "… nil pull with depth=" +
                     std::to_string(snapshot.queueDepth) + " oldestAge=" + fixed("%.3f", oldest) +
                     "s targetDelayMs=" + std::to_string(snapshot.targetDelayMs) +
                     " headroom=" + fixed("%.1f", (oldest - target) * 1000) + "ms pullClockLag=" +
                     fixed("%.1f", lagMs) + "ms queueWasReleasable=" + (releasable ? "true" : "false"),
                 PipelineLogLevel::warning, "pull_clock_lag", 2);
    }
    const std::string key = "remote_" + camera;
    if (lastDelayPulledSourceKey_ != key) {
        lastDelayPulledFrame_.reset();
        lastDelayPulledSourceKey_ = key;
    }
    if (frame) {
        {
            std::lock_guard guard(crossThreadRefLock_);
            latestVideoBuffer_ = frame->pixelBuffer;
        }
        lastDelayPulledFrame_ = frame->pixelBuffer;
        lastSourceFrameTime_ = t;
        diagGenlockPullOK_ += 1;
        remoteDeliveredSinceSwap_ = true;
        cutKeyframe_.noteDelivered();
    } else if (lastDelayPulledFrame_) {
        std::lock_guard guard(crossThreadRefLock_);
        latestVideoBuffer_ = lastDelayPulledFrame_;
        diagGenlockHeld_ += 1;
    } else {
        diagGenlockPrime_ += 1;
    }
    bool holding;
    {
        std::lock_guard guard(crossThreadRefLock_);
        holding = latestVideoBuffer_ != nullptr;
    }
    if (!remoteDeliveredSinceSwap_ && lastRemoteSwapAt_ > 0 && t - lastRemoteSwapAt_ > 1.5 && holding) {
        {
            std::lock_guard guard(crossThreadRefLock_);
            latestVideoBuffer_.reset();
        }
        lastDelayPulledFrame_.reset();
        lastSourceFrameTime_ = 0;
        armCutKeyframe(t);
        comp("Cut to " + camera.substr(0, 8) + "… but no frame delivered " + fixed("%.1f", t - lastRemoteSwapAt_) +
                 "s after the swap — dropping held previous-scene frame, overlay-on-black until first frame",
             PipelineLogLevel::warning, "cut_hold_cap", 5);
    }
    broadcastPullCount_ += 1;
    if (frame && !firstBroadcastPullLogged_) {
        firstBroadcastPullLogged_ = true;
        comp("✅ FIRST broadcast-pull from BroadcastDelayBuffer source=" + std::string(viaMoQ ? "moq_" : "cloud_") +
             camera);
    }
    if (broadcastPullCount_ % 150 == 0)
        comp("[diag/pull] camID=" + camera.substr(0, 8) + "... pulled=" + (frame ? "true" : "false") +
             " viaMoQ=" + (viaMoQ ? "true" : "false") + " ticksSinceLastLog=150");
}

void VideoCompositor::localPull(double t) {
    const std::string key = programSourceKey();
    auto frame = BroadcastDelayBuffer::shared().pullLatestVideo(key, t);
    if (lastDelayPulledSourceKey_ != key) {
        lastDelayPulledFrame_.reset();
        lastDelayPulledSourceKey_ = key;
    }
    if (frame) {
        {
            std::lock_guard guard(crossThreadRefLock_);
            latestVideoBuffer_ = frame->pixelBuffer;
        }
        lastDelayPulledFrame_ = frame->pixelBuffer;
        lastSourceFrameTime_ = t;
        diagGenlockPullOK_ += 1;
        cutKeyframe_.noteDelivered();
    } else if (lastDelayPulledFrame_) {
        std::lock_guard guard(crossThreadRefLock_);
        latestVideoBuffer_ = lastDelayPulledFrame_;
        diagGenlockHeld_ += 1;
    } else {
        diagGenlockPrime_ += 1;
    }
}

void VideoCompositor::stalenessCheck(double t) {
    std::optional<std::string> remote;
    bool holding;
    {
        std::lock_guard guard(crossThreadRefLock_);
        remote = activeRemoteCameraID_;
        holding = latestVideoBuffer_ != nullptr;
    }
    // The paused-phone and fresh-ingest tables arrive with the relay sources.
    const bool paused = false, ingestFresh = false;
    const double threshold = remote ? ((paused || ingestFresh) ? 30.0 : 5.0) : 2.5;
    if (!holding || lastSourceFrameTime_ <= 0 || t - lastSourceFrameTime_ <= threshold) return;
    {
        std::lock_guard guard(crossThreadRefLock_);
        latestVideoBuffer_.reset();
    }
    lastDelayPulledFrame_.reset();
    armCutKeyframe(t);
    {
        std::lock_guard guard(tickStatsLock_);
        tickStats_.staleDrops += 1;
    }
    comp("Active source went stale — dropping held frame, falling to overlay-on-black (threshold=" +
             std::to_string(static_cast<int>(threshold)) + "s, transient=" + (paused ? "true" : "false") +
             ", ingestFresh=" + (ingestFresh ? "true" : "false") + ")",
         PipelineLogLevel::warning, "stale_source_drop", 5);
}

bool VideoCompositor::outputConsumed() {
    if (testConsumer_.load()) return true;
    {
        std::lock_guard guard(stateLock_);
        if (isPipeOpenAtomic_) return true;
    }
    if (h264Encoder() && isEncoderClientConnected()) return true;
    // The shorts recorder joins the gate with the recorders' subsystem.
    return MoQCameraManager::shared().programAudioActiveHint.load();
}

void VideoCompositor::diagnosticLine(double t) {
    diagTickCount_ += 1;
    if (t - lastDiagLineAt_ < 5) return;
    lastDiagLineAt_ = t;
    bool startingSoon, overlay, video;
    {
        std::lock_guard state(stateLock_);
        startingSoon = flags_.startingSoonActive;
        std::lock_guard refs(crossThreadRefLock_);
        overlay = cachedOverlayImageAtomic_ != nullptr;
        video = latestVideoBuffer_ != nullptr;
    }
    auto encoder = h264Encoder();
    const bool tcp = encoder && isEncoderClientConnected();
    const bool warmup = encoder && encoder->snapshot().warmupRunning;
    auto b = [](bool v) { return v ? std::string("true") : std::string("false"); };
    comp("📊 DIAG [" + std::to_string(diagTickCount_) + " ticks]: startingSoon=" + b(startingSoon) +
         " overlay=" + b(overlay) + " videoBuffer=" + b(video) + " tcp=" + b(tcp) + " warmup=" + b(warmup) +
         " | SS_enc=" + std::to_string(startingSoonEncodedCount_) + " SS_skip=" +
         std::to_string(startingSoonSkippedCount_) + " notSS=" + std::to_string(notStartingSoonCount_) +
         " | METAL: ioSurfaceEncoded=" + std::to_string(ioSurfaceEncodedCount_) +
         " ioSurfaceComposited=" + std::to_string(ioSurfaceCompositedCount_) +
         " ioSurfaceMissing=" + std::to_string(ioSurfaceMissingCount_) + " | GENLOCK: ok=" +
         std::to_string(diagGenlockPullOK_) + " held=" + std::to_string(diagGenlockHeld_) +
         " prime=" + std::to_string(diagGenlockPrime_));
    ioSurfaceEncodedCount_ = ioSurfaceCompositedCount_ = ioSurfaceMissingCount_ = 0;
    diagGenlockPullOK_ = diagGenlockHeld_ = diagGenlockPrime_ = 0;
}
