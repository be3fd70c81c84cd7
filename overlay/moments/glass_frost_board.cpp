#include "overlay/moments/glass_frost_board.h"

#include <algorithm>

namespace overlay::moments {

GlassFrostBoard& GlassFrostBoard::shared() {
    static GlassFrostBoard board;
    return board;
}

void GlassFrostBoard::publishFrost(const std::array<video::Float4, 12>& quads, const video::Float4& params, double at) {
    std::lock_guard guard(lock_);
    quads_ = quads;
    params_ = params;
    frostAt_ = at;
}

void GlassFrostBoard::publishLights(const std::array<video::Float4, 8>& lights, int count, double at) {
    std::lock_guard guard(lock_);
    lights_ = lights;
    lightCount_ = std::clamp(count, 0, 4);
    lightsAt_ = at;
}

void GlassFrostBoard::publishLightLane(double at) {
    std::lock_guard guard(lock_);
    laneAt_ = at;
}

void GlassFrostBoard::setLinearLightOff(bool off) {
    std::lock_guard guard(lock_);
    linearLightOff_ = off;
}

video::GlassFrost GlassFrostBoard::current(double now) const {
    std::lock_guard guard(lock_);
    video::GlassFrost block;
    if (now - frostAt_ < kFreshSeconds) {
        block.q = quads_;
        block.params = params_;
    }
    if (now - lightsAt_ < kFreshSeconds && lightCount_ > 0) {
        block.l = lights_;
        block.params2.x = float(lightCount_);
    }
    if (now - laneAt_ < kFreshSeconds && !linearLightOff_) block.params2.y = 1;
    return block;
}

}  // namespace overlay::moments
