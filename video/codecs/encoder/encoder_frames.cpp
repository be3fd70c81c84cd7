// Frame submission on the 90 kHz grid, and the warm-up generator that feeds
// FFmpeg before the compositor does.
#include <cmath>

#include "cameras/phone/moq_manager/moq_camera_manager.h"
#include "core/services/core_services_perf_metrics.h"
#include "platform/dispatch/dispatch_timer.h"
#include "platform/surface/surface.h"
#include "video/codecs/encoder/encoder_log.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/codecs/encoder/video_compression_session.h"

namespace video {

MediaTime H264CompositorEncoder::nextPresentationTime() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        platform::dispatch::now().time_since_epoch()).count();
    const std::int64_t now = static_cast<std::int64_t>(static_cast<__int128>(ns) * 90000 / 1'000'000'000);
    std::lock_guard lock(stateLock_);
    if (!ptsAnchor_.isValid()) ptsAnchor_ = MediaTime::make(now, 90000);
    const std::int64_t elapsed = now - ptsAnchor_.value;
    // Nearest frame slot, halves away from zero.
    const std::int64_t n = static_cast<std::int64_t>(
        std::llround(static_cast<double>(elapsed) / static_cast<double>(ptsFrameDuration_)));
    MediaTime result = MediaTime::make(ptsAnchor_.value + n * ptsFrameDuration_, 90000);
    if (lastPTS_.isValid() && result.value <= lastPTS_.value)
        result = MediaTime::make(lastPTS_.value + ptsFrameDuration_, 90000);
    lastPTS_ = result;
    return result;
}

void H264CompositorEncoder::encodeFrame(const SurfaceRef& frame, MediaTime pts) {
    if (!frame) return;
    std::shared_ptr<VideoCompressionSession> session;
    Connection connection;
    {
        std::lock_guard lock(stateLock_);
        session = compressionSession_;
        connection = tcpConnection_;
    }
    if (!session) return;
    // The booth copy comes with the booth encoder; until then the wish is only read.
    (void)MoQCameraManager::shared().programAudioActiveHint.load();
    if (!connection) {
        core::PerfMetrics::increment("encoder.drop");
        return;
    }
    const HalfRateDecision gate = halfRateGate();
    if (gate.skip) return;
    std::shared_ptr<HEVCStreamTrack> track;
    {
        std::lock_guard lock(hevcLock_);
        track = hevcTrack_;
    }
    bool force;
    bool failThis = false;
    {
        std::lock_guard lock(stateLock_);
        force = gate.forceKeyframe || forceKeyframeNext_;
        if (track) {
            framesSinceForcedKeyframe_ += 1;
            if (force || framesSinceForcedKeyframe_ >= 2 * fps_) {
                framesSinceForcedKeyframe_ = 0;
                force = true;
            }
        }
        if (force) {
            forceKeyframeNext_ = false;
            core::PerfMetrics::increment("encoder.keyframe");
        }
        if (failSubmissions_ > 0) {
            failSubmissions_ -= 1;
            failThis = true;
        }
    }
    const int status = failThis ? -1 : session->encodeFrame(*frame, pts, force);
    if (track) track->encode(*frame, pts, force);
    int errors;
    {
        std::lock_guard lock(stateLock_);
        if (status == 0) {
            lastEncodeSubmittedAt_ = platform::dispatch::now();
            consecutiveEncodeErrors_ = 0;
        } else {
            consecutiveEncodeErrors_ += 1;
            if (force) forceKeyframeNext_ = true;  // the keyframe asked for never went in
        }
        errors = consecutiveEncodeErrors_;
    }
    if (status == 0) {
        core::PerfMetrics::increment("encoder.frame");
        core::PerfMetrics::heartbeat("encoder.frame");
    } else {
        encoderlog::enc("VTCompressionSessionEncodeFrame failed: " + std::to_string(status) +
                            " (consecutive=" + std::to_string(errors) + ")",
                        Log::Level::error);
        core::PerfMetrics::increment("encoder.submit_error");
    }
}

// ---- Warm-up generator ---------------------------------------------------------

void H264CompositorEncoder::startWarmup() {
    if (warmupTimer_) return;
    {
        std::lock_guard lock(stateLock_);
        if (compositorIsFeeding_) return;
    }
    warmupFrameCount_ = 0;
    auto black = platform::surface::Surface::create(static_cast<std::uint32_t>(width_),
                                                    static_cast<std::uint32_t>(height_),
                                                    platform::surface::PixelFormat::bgra);
    if (!black) {
        encoderlog::enc("Warmup: failed to create black buffer", Log::Level::error);
        return;
    }
    warmupBlackBuffer_ = std::move(*black);  // a new surface is all zeros
    const long intervalMs = std::max(1L, std::lround(1000.0 / fps_));
    auto weakSelf = weak();
    warmupTimer_ = std::make_unique<platform::dispatch::DispatchTimer>(encodeQueue_, [weakSelf] {
        if (auto self = weakSelf.lock()) self->warmupTick();
    });
    warmupTimer_->schedule(platform::dispatch::Duration::zero(), std::chrono::milliseconds(intervalMs));
    encoderlog::enc("Warmup generator started (overlay-aware @ 30fps)", Log::Level::info);
}

void H264CompositorEncoder::warmupTick() {
    if (!warmupTimer_) return;
    {
        std::lock_guard lock(stateLock_);
        if (compositorIsFeeding_) {
            // Leave the tick before tearing its timer down.
            auto weakSelf = weak();
            encodeQueue_.async([weakSelf] {
                if (auto self = weakSelf.lock()) self->stopWarmup();
            });
            return;
        }
    }
    SurfaceRef overlay = options_.overlayOnlyFrame ? options_.overlayOnlyFrame() : nullptr;
    SurfaceRef frame = overlay ? overlay : warmupBlackBuffer_;
    if (!frame) return;
    encodeFrame(frame, nextPresentationTime());
    warmupFrameCount_ += 1;
    if (warmupFrameCount_ == 1)
        encoderlog::enc(std::string("Warmup: first frame sent (overlay=") + (overlay ? "true" : "false") + ")",
                        Log::Level::info);
}

void H264CompositorEncoder::stopWarmup() {
    if (warmupTimer_) warmupTimer_->cancel();
    warmupTimer_.reset();
    warmupBlackBuffer_.reset();
    if (warmupFrameCount_ > 0)
        encoderlog::enc("Warmup generator stopped after " + std::to_string(warmupFrameCount_) + " black frames",
                        Log::Level::info);
    warmupFrameCount_ = 0;
}

}  // namespace video
