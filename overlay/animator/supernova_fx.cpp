#include "overlay/animator/supernova_fx.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace overlay::animator {

namespace {
std::mutex startLock;  // guards start
std::optional<double> start;
}  // namespace

std::optional<double> supernovaStartTime() {
    std::lock_guard guard(startLock);
    return start;
}

void setSupernovaStartTime(std::optional<double> value) {
    std::lock_guard guard(startLock);
    start = value;
}

video::NovaFX supernovaParameters(float t) {
    video::NovaFX fx;
    fx.t = t;
    fx.active = 1;
    fx.pad = 0;
    if (t < 0) {
        // The collapse: a slow push in and a growing tremor.
        float q = std::clamp((t + 1.85f) / 1.85f, 0.0f, 1.0f);
        fx.zoom = 1.0f + 0.04f * q * q;
        float tremor = 2.0f * q * q;
        fx.sx = tremor * std::sin(t * 61.0f);
        fx.sy = tremor * std::cos(t * 47.0f);
        fx.rot = 0.004f * q * std::sin(t * 9.0f);
        fx.ca = 0;
        return fx;
    }
    // The bang: a hard jolt, a punch-in that eases out, a fringe that fades.
    float shake = 18.0f * std::exp(-t / 0.35f);
    fx.sx = shake * std::sin(t * 83.0f);
    fx.sy = shake * std::cos(t * 71.0f);
    fx.rot = 0.012f * std::exp(-t / 0.5f) * std::sin(t * 23.0f);
    fx.zoom = 1.0f + 0.08f * std::exp(-t / 0.6f);
    fx.ca = 6.0f * std::exp(-t / 0.4f);
    return fx;
}

}  // namespace overlay::animator
