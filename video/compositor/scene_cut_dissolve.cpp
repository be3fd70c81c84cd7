#include "video/compositor/scene_cut_dissolve.h"

#include <chrono>

#include "overlay/graphics/telestrator_store.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/clock.h"
#include "video/compositor/metal_compositor.h"

namespace video {

namespace {
double steadySeconds() {
    return std::chrono::duration<double>(platform::dispatch::now().time_since_epoch()).count();
}
}  // namespace

std::shared_ptr<SceneCutDissolve> SceneCutDissolve::create(Options options) {
    return std::shared_ptr<SceneCutDissolve>(new SceneCutDissolve(std::move(options)));
}

SceneCutDissolve::SceneCutDissolve(Options options) : options_(std::move(options)) {
    if (!options_.clock) options_.clock = steadySeconds;
    if (!options_.dissolver)
        options_.dissolver = [](const PixelBuffer& from, const PixelBuffer& to, float progress) -> PixelBuffer {
            auto* compositor = MetalCompositor::shared();
            return compositor ? compositor->dissolve(from, to, progress) : nullptr;
        };
    enabled_ = options_.enabled ? *options_.enabled : sceneDissolveEnabled();
}

bool SceneCutDissolve::sceneDissolveEnabled() {
    static const bool enabled = platform::UserDefaults::standard().boolean("FCSceneDissolve").value_or(true);
    return enabled;
}

float SceneCutDissolve::mix(double p) {
    if (p <= 0) return 0;
    if (p > 1) return 1;
    if (p < 0.5) return float(4 * p * p * p);
    double q = 2 - 2 * p;
    return float(1 - q * q * q / 2);
}

void SceneCutDissolve::noteSceneCut() {
    overlay::graphics::TelestratorStore::shared().sceneCut();
    if (!enabled_) return;
    std::weak_ptr<SceneCutDissolve> weakSelf = weak_from_this();
    options_.tcpQueue.async([weakSelf] {
        if (auto self = weakSelf.lock()) self->arm();
    });
}

void SceneCutDissolve::arm() {
    PixelBuffer previous = options_.previousTickVideoBuffer ? options_.previousTickVideoBuffer() : nullptr;
    if (!previous) return;
    double now = options_.clock();
    // Cuts within a running dissolve do not restart it.
    if (sceneDissolveFrom_ && now - sceneDissolveStart_ < kLengthSeconds) return;
    sceneDissolveFrom_ = std::move(previous);
    sceneDissolveStart_ = now;
}

PixelBuffer SceneCutDissolve::applySceneDissolve(const PixelBuffer& frame) {
    if (!sceneDissolveFrom_) return frame;
    double t = options_.clock() - sceneDissolveStart_;
    if (t >= 0 && t < kLengthSeconds) {
        if (auto blended = options_.dissolver(sceneDissolveFrom_, frame, mix(t / kLengthSeconds))) return blended;
    }
    // Over, or the GPU could not blend: the plain frame, and the dissolve ends.
    sceneDissolveFrom_.reset();
    return frame;
}

}  // namespace video
