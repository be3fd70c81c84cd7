// The second half of the output tick: which picture goes out for the screen
// on air (Starting Soon, Ending Soon, live camera with the overlay, or the
// overlay over black), its composition and its encode on the tick's one
// presentation time; the safety net re-sends the last frame when a tick
// produced nothing.
#include <chrono>
#include <cstdio>

#include "platform/surface/surface.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/compositor/delay_pixel_converters.h"
#include "video/compositor/feed_blur.h"
#include "video/compositor/metal_compositor.h"
#include "video/compositor/program_encode_worker.h"
#include "video/compositor/scene_cut_dissolve.h"
#include "video/compositor/video_compositor.h"
#include "video/compositor/video_pipeline_log.h"

namespace {

void comp(const std::string& message, video::PipelineLogLevel level = video::PipelineLogLevel::info,
          std::optional<std::string_view> key = std::nullopt, double interval = 10) {
    video::pipelineLog(video::PipelineStage::comp, message, level, key, interval);
}

video::MediaTime hostClockPTS() {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(platform::dispatch::now().time_since_epoch()).count();
    return video::MediaTime::make(static_cast<std::int64_t>(static_cast<__int128>(ns) * 90000 / 1'000'000'000), 90000);
}

bool cutKeyframeOldBehaviour() {
    static const bool on = [] {
        const char* value = std::getenv("FC_CUT_KEYFRAME_OLD");
        return value && std::string(value) == "1";
    }();
    return on;
}

}  // namespace

void VideoCompositor::submitEncode(const std::shared_ptr<video::H264CompositorEncoder>& encoder,
                                   const PixelBufferRef& frame, video::MediaTime pts) {
    if (!encoder && !encoderFrameObserver_) return;
    // The encoder takes NV12, made here on the tick so the encode thread
    // only encodes. On a GPU the YUV pass makes it from the composite's
    // texture and cuts the read-back to a third; on a software rasteriser
    // that pass costs several times the CPU of the banded conversion, which
    // gives the same picture, so there (and for frames the GPU did not draw)
    // the CPU converts.
    auto* metal = gpu();
    const bool gpuConverts = metal && !metal->device()->isSoftwareRasterizer();
    PixelBufferRef planar = gpuConverts ? metal->planarFrame(frame) : nullptr;
    if (!planar && frame && frame->pixelFormat() == platform::surface::PixelFormat::bgra && frame->width() % 2 == 0 &&
        frame->height() % 2 == 0)
        planar = encoderInput_->convert(frame);
    encodeWorker_->submit([encoder, sent = planar ? planar : frame, pts, observer = encoderFrameObserver_] {
        if (encoder) encoder->encodeFrame(sent, pts);
        if (observer) observer(sent, pts);
    });
}

void VideoCompositor::encodeOne(const PixelBufferRef& frame, video::MediaTime pts, bool& encodedThisTick) {
    if (!frame) return;
    submitEncode(h264Encoder(), frame, pts);
    if (encodeObserver_) encodeObserver_(frame, pts);
    encodedThisTick = true;
    std::lock_guard guard(tickStatsLock_);
    tickStats_.encodedFrames += 1;
}

void VideoCompositor::markFeeding() {
    if (auto encoder = h264Encoder()) encoder->setCompositorIsFeeding(true);
}

void VideoCompositor::feedShortsRecorder(const PixelBufferRef&) {
    shortsTickCounter_ += 1;
    // The shorts recorder takes its frames here once the recorders' subsystem exists.
}

void VideoCompositor::produceProgramFrame() {
    const auto size = programResolution();
    ScreenFlags flags;
    OverlayImageRef overlay;
    {
        std::lock_guard state(stateLock_);
        flags = flags_;
        std::lock_guard refs(crossThreadRefLock_);
        overlay = cachedOverlayImageAtomic_;
    }
    auto encoder = h264Encoder();
    const video::MediaTime pts = encoder ? encoder->nextPresentationTime() : hostClockPTS();
    PixelBufferRef last;
    {
        std::lock_guard guard(crossThreadRefLock_);
        last = lastEncodedBroadcastBuffer_;
    }
    bool encoded = false;
    auto setLast = [this](const PixelBufferRef& frame) {
        std::lock_guard guard(crossThreadRefLock_);
        lastEncodedBroadcastBuffer_ = frame;
    };

    if (flags.introActive || flags.outroActive) {
        // The video players arrive with the program media: hold, then the
        // overlay over black, then the previous output.
        PixelBufferRef& held = flags.introActive ? lastIntroFrameBuffer_ : lastOutroFrameBuffer_;
        if (held) {
            encodeOne(held, pts, encoded);
        } else if (auto b = overlay ? pixelBufferFromOverlay(overlay) : nullptr) {
            encodeOne(b, pts, encoded);
        } else {
            encodeOne(last, pts, encoded);
        }
    } else if (flags.startingSoonActive || flags.endingSoonActive) {
        markFeeding();
        const bool starting = flags.startingSoonActive;
        if (!starting) notStartingSoonCount_ += 1;
        PixelBufferRef cached;
        {
            std::lock_guard guard(stateLock_);
            cached = starting ? cachedStartingSoonBuffer_ : cachedEndingSoonBuffer_;
        }
        if (cached) {
            setLast(cached);
            encodeOne(cached, pts, encoded);
            if (starting) startingSoonEncodedCount_ += 1;
        } else if (auto b = overlay ? pixelBufferFromOverlay(overlay) : nullptr) {
            setLast(b);
            {
                std::lock_guard guard(stateLock_);
                (starting ? cachedStartingSoonBuffer_ : cachedEndingSoonBuffer_) = b;
            }
            encodeOne(b, pts, encoded);
            if (starting) startingSoonEncodedCount_ += 1;
        } else if (last) {
            encodeOne(last, pts, encoded);
            if (starting) startingSoonEncodedCount_ += 1;
        } else if (starting) {
            startingSoonSkippedCount_ += 1;
            comp("⚠️ Starting Soon active but overlayToDraw is NIL (no fallback)", video::PipelineLogLevel::warning);
        }
    } else {
        notStartingSoonCount_ += 1;
        {
            std::lock_guard guard(stateLock_);
            cachedStartingSoonBuffer_.reset();
        }
        PixelBufferRef video = latestVideoBuffer();
        lastTransitionFrameBuffer_.reset();
        if (video) {
            PixelBufferRef dissolved = sceneCutDissolve_ ? sceneCutDissolve_->applySceneDissolve(video) : video;
            if (!cutKeyframeOldBehaviour()) {
                const bool dissolving = sceneCutDissolve_ && sceneCutDissolve_->running();
                const auto decision = cutKeyframe_.decide(now(), dissolving);
                if (decision.kind == CutKeyframePolicy::Decision::Kind::request) {
                    setEncoderForceKeyframe();
                    comp("[cut-keyframe] keyframe on the new camera's first full frame, " +
                             std::to_string(static_cast<long long>(decision.secondsSinceCut * 1000)) +
                             " ms after the switch",
                         video::PipelineLogLevel::info, "cut_keyframe", 10);
                } else if (decision.kind == CutKeyframePolicy::Decision::Kind::gaveUp) {
                    comp("[cut-keyframe] the new source delivered nothing in 2 s — no cut keyframe (the encoder's "
                         "own GOP covers it)",
                         video::PipelineLogLevel::info, "cut_keyframe_gaveup", 30);
                }
            }
            previousTickVideoBuffer_ = video;
            PixelBufferRef blurred = feedBlur_ ? feedBlur_->applyFeedBlur(dissolved) : dissolved;
            PixelBufferRef result = composeLive(blurred, overlay);
            encodeOne(result, pts, encoded);
            setLast(result);
            markFeeding();
            feedShortsRecorder(dissolved);
        } else {
            PixelBufferRef surface;
            {
                std::lock_guard guard(stateLock_);
                surface = metalOverlayBufferAtomic_;
            }
            if (surface && static_cast<int>(surface->width()) == size.width &&
                static_cast<int>(surface->height()) == size.height) {
                // The overlay surface goes out over black as it is; the
                // renderer draws its background opaque.
                encodeOne(surface, pts, encoded);
                markFeeding();
                setLast(surface);
                ioSurfaceEncodedCount_ += 1;
                feedShortsRecorder(blackBufferForShorts());
            } else {
                ioSurfaceMissingCount_ += 1;
                if (overlay) {
                    if (auto b = pixelBufferFromOverlay(overlay)) {
                        encodeOne(b, pts, encoded);
                        markFeeding();
                        setLast(b);
                        feedShortsRecorder(blackBufferForShorts());
                    } else if (last) {
                        encodeOne(last, pts, encoded);
                        markFeeding();
                    }
                } else if (last) {
                    encodeOne(last, pts, encoded);
                } else if (auto black = blackBufferForShorts()) {
                    // Nothing on air yet: black keeps the program's timeline whole.
                    encodeOne(black, pts, encoded);
                    markFeeding();
                }
            }
        }
    }
    safetyNetEncode(encoded, last, encoder, pts);
}
