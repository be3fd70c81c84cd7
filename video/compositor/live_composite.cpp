// The live camera frame under the overlay: on the GPU when the compositor
// has one (the overlay surface zero-copy, else the overlay picture uploaded,
// with the 0.5 s crossfade when the overlay changed), on the CPU when the GPU
// gives nothing. The 5 s "[Compositor]" line reports the average cost and the
// GPU hit rate.
#include <algorithm>
#include <cstdio>

#include "platform/surface/surface.h"
#include "video/compositor/metal_compositor.h"
#include "video/compositor/video_compositor.h"
#include "video/compositor/video_pipeline_log.h"

namespace {

constexpr double kCrossfadeSeconds = 0.5;

void comp(const std::string& message, video::PipelineLogLevel level = video::PipelineLogLevel::info) {
    video::pipelineLog(video::PipelineStage::comp, message, level, std::nullopt, 10);
}

double easeInOutCubic(double t) {
    if (t < 0.5) return 4 * t * t * t;
    const double q = 2 - 2 * t;
    return 1 - q * q * q / 2;
}

// The grade of the scene on air; the per-scene grade store arrives with the
// camera colour controls, until then every scene passes through ungraded.
video::CamGrade gradeForScene(int) { return video::CamGrade::neutral(); }

}  // namespace

PixelBufferRef VideoCompositor::composeLive(const PixelBufferRef& frame, const OverlayImageRef& overlay) {
    const auto size = programResolution();
    auto* metal = gpu();
    const video::CamGrade grade = gradeForScene(activeSceneNumberForGrade_.load());
    const bool sized = static_cast<int>(frame->width()) == size.width && static_cast<int>(frame->height()) == size.height;

    if (!overlay) {
        PixelBufferRef result = frame;
        bool cpu = false;
        if (grade.enabled > 0.5f || !sized) {
            if (auto made = metal ? metal->compositeVideoOnly(frame, grade, size.width, size.height) : nullptr) {
                result = made;
            } else if (!sized) {
                // No GPU: the CPU scales the frame to the program size.
                if (auto composed = compositeOnCPU(frame, nullptr)) result = composed;
                cpu = true;
            }
        }
        if (cpu) {
            std::lock_guard guard(tickStatsLock_);
            tickStats_.cpuComposites += 1;
        }
        return result;
    }

    OverlayImageRef previous;
    double started;
    PixelBufferRef surface;
    {
        std::lock_guard guard(stateLock_);
        previous = previousOverlayImageAtomic_;
        started = transitionStartTimeAtomic_;
        surface = metalOverlayBufferAtomic_;
    }
    const double c0 = now();
    const double elapsed = c0 - started;
    PixelBufferRef result;
    bool onGPU = false;

    if (previous && elapsed >= 0 && elapsed < kCrossfadeSeconds) {
        const double eased = easeInOutCubic(elapsed / kCrossfadeSeconds);
        if (metal) result = metal->crossfade(frame, *previous, *overlay, grade, size.width, size.height, float(eased));
        onGPU = result != nullptr;
        if (!result) {
            auto blended = blendOverlays(previous, overlay, eased);
            result = compositeOnCPU(frame, blended ? blended : overlay);
            if (!result) result = frame;
        }
    } else if (metal && sized && overlay->width == size.width && overlay->height == size.height &&
               metal->device()->isSoftwareRasterizer() && metal->composesPlainOver(grade)) {
        // The plain over on a software rasteriser: the same picture from the
        // CPU blend, in bands, at a fraction of the shader's CPU time.
        result = compositeOnCPU(frame, overlay);
        if (!result) result = frame;
    } else {
        if (surface && metal) {
            result = metal->composite(frame, surface, false, grade, size.width, size.height);
            if (result) {
                ioSurfaceCompositedCount_ += 1;
                if (!firstIOSurfaceLogged_) {
                    firstIOSurfaceLogged_ = true;
                    comp("✅ FIRST IOSurface→IOSurface composite (zero-copy Metal path active — overlay " +
                         std::to_string(surface->width()) + "×" + std::to_string(surface->height()) + ")");
                }
            }
        }
        if (!result && metal) {
            result = metal->composite(frame, overlay, false, grade, size.width, size.height);
            if (result && !surface && !cgImageFallbackWarned_) {
                cgImageFallbackWarned_ = true;
                comp("⚠️ IOSurface overlay buffer unavailable — falling back to CGImage upload path (overlay " +
                         std::to_string(overlay->width) + "×" + std::to_string(overlay->height) +
                         "). If Metal flag is on, check [MetalOverlay] / [SCK] logs for the cause.",
                     video::PipelineLogLevel::warning);
            }
        }
        onGPU = result != nullptr;
        if (!result) {
            metalCompositeFailCount_ += 1;
            result = compositeOnCPU(frame, overlay);
            if (!result) result = frame;
        }
        if (previous && elapsed >= kCrossfadeSeconds) {
            std::lock_guard guard(stateLock_);
            previousOverlayImageAtomic_.reset();
        }
    }

    if (!onGPU) {
        std::lock_guard guard(tickStatsLock_);
        tickStats_.cpuComposites += 1;
    }
    metalCompositeSamples_ += 1;
    metalCompositeTimeAccum_ += (now() - c0) * 1000;
    if (onGPU) metalCompositeMetalCount_ += 1;
    const double t = now();
    if (t - metalCompositeDiagTime_ >= 5) {
        char line[160];
        std::snprintf(line, sizeof line, "[Compositor] %s | avg: %.2fms/frame | Metal hit: %lld%% (%lld frames)",
                      onGPU ? "Metal" : "CGContext",
                      metalCompositeTimeAccum_ / double(std::max<std::int64_t>(metalCompositeSamples_, 1)),
                      static_cast<long long>(metalCompositeSamples_
                                                 ? metalCompositeMetalCount_ * 100 / metalCompositeSamples_
                                                 : 0),
                      static_cast<long long>(metalCompositeSamples_));
        std::string text = line;
        if (metalCompositeFailCount_ >= 1) text += " | metalFail: " + std::to_string(metalCompositeFailCount_);
        if (safetyNetEncodeCount_ >= 1) text += " | safetyNet: " + std::to_string(safetyNetEncodeCount_);
        comp(text);
        metalCompositeSamples_ = metalCompositeMetalCount_ = metalCompositeFailCount_ = 0;
        safetyNetEncodeCount_ = 0;
        metalCompositeTimeAccum_ = 0;
        metalCompositeDiagTime_ = t;
    }
    return result;
}
