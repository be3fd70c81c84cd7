// When a tick may draw: the compositor's output ticks pace the landscape
// overlay (one owed frame per compositor tick, at most one paced render
// queued), otherwise the target frame rate does, accepting a tick up to a
// quarter interval early and restarting the schedule after a late one so
// late ticks never cause a burst. A pinned overlay clock turns pacing off.
// Also the timing rings and the hitch count of drawn frames.
#include <chrono>

#include "overlay/renderer/native_overlay_renderer.h"
#include "platform/dispatch/clock.h"

namespace {

constexpr double kCompositorWindow = 0.25;
constexpr float kFrameBudget = 0.0167f;

double absoluteSeconds() {
    return std::chrono::duration<double>(platform::dispatch::now().time_since_epoch()).count();
}

template <size_t N>
void ringWrite(std::array<float, N>& ring, int& head, int& filled, float value) {
    ring[size_t(head)] = value;
    head = (head + 1) % int(N);
    filled = std::min(filled + 1, int(N));
}

}  // namespace

double NativeOverlayRenderer::overlayNow(bool& pinned) const {
    if (clockPin_)
        if (auto pin = clockPin_()) {
            pinned = true;
            return *pin;
        }
    pinned = false;
    return absoluteSeconds();
}

void NativeOverlayRenderer::tick(bool force) {
    std::lock_guard frameGuard(tickLock_);
    if (renderingPaused && !force) return;
    bool pinned = false;
    const double now = overlayNow(pinned);
    if (!pacingAllows(force, now, pinned)) return;
    frame(force, now, pinned);
}

bool NativeOverlayRenderer::pacingAllows(bool force, double now, bool pinned) {
    // Forced frames (self-tests, benchmarks, frame dumps) are drawn when asked.
    if (pinned || force) return true;
    if (pacedByCompositor && !compositorPacingOff()) {
        std::unique_lock guard(paceLock);
        if (now - lastCompositorTickAt < kCompositorWindow) {
            const bool owed = compositorFrameOwed;
            compositorFrameOwed = false;
            if (!owed) {
                ++clockTicksSkippedForPacing;
                return false;
            }
            ++pacedRenderCount;
            guard.unlock();
            nextRenderDue = 0;
            lastRenderTimestamp = now;
            return true;
        }
    }
    if (targetFrameInterval) {
        const double interval = *targetFrameInterval;
        const double due = nextRenderDue.load();
        if (now < due - 0.25 * interval) return false;
        nextRenderDue = (interval < now - due ? now : due) + interval;
        lastRenderTimestamp = now;
    }
    return true;
}

void NativeOverlayRenderer::compositorDidTick() {
    if (!pacedByCompositor || compositorPacingOff()) return;
    // A stopped clock (paused for good, or torn down) gets no queued render:
    // the frame stays owed for the next tick, and no queued job can end up
    // holding the renderer's last reference off its owner's thread.
    auto link = displayLink;
    const bool clockRuns = link && link->isActive();
    {
        std::lock_guard guard(paceLock);
        lastCompositorTickAt = absoluteSeconds();
        compositorFrameOwed = true;
        if (compositorRenderQueued || !clockRuns) return;
        compositorRenderQueued = true;
    }
    std::weak_ptr<NativeOverlayRenderer> weak = weak_from_this();
    link->performSerialized(
        [weak] {
            auto strong = weak.lock();
            if (!strong) return;
            {
                std::lock_guard guard(strong->paceLock);
                strong->compositorRenderQueued = false;
            }
            strong->tick(false);
        },
        [weak] {
            if (auto strong = weak.lock()) {
                std::lock_guard guard(strong->paceLock);
                strong->compositorRenderQueued = false;
            }
        });
}

void NativeOverlayRenderer::recordCPUFrameTime(float seconds) {
    ringWrite(frameCPURing, frameCPURingHead, frameCPURingFilled, seconds);
}

void NativeOverlayRenderer::recordGPUFrameTime(float seconds) {
    ringWrite(frameGPURing, frameGPURingHead, frameGPURingFilled, seconds);
}

void NativeOverlayRenderer::frameCompleted(platform::gpu::CommandBuffer&, float cpuSeconds, double committedAt) {
    // The GPU layer has no timestamps: the GPU time is commit to completion.
    const float gpu = float(std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() -
                            committedAt);
    {
        std::lock_guard guard(diagLock);
        recordGPUFrameTime(gpu);
    }
    if (gpu + cpuSeconds > kFrameBudget) ++hitchCount;
}
