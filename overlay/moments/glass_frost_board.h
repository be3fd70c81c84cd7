#pragma once
// The frosted-glass panes and room lights the overlay publishes for the GPU
// compositor. The overlay's moment models publish their panes and lights
// once per overlay frame; the compositor asks for the block that holds at a
// given time, and stale publications (0.25 s or older) read as nothing, so a
// stopped overlay never leaves frost or lights on the picture.
#include <array>
#include <mutex>

#include "video/compositor/compositor_shader_blocks.h"

namespace overlay::moments {

class GlassFrostBoard {
public:
    static GlassFrostBoard& shared();

    static constexpr double kFreshSeconds = 0.25;

    // The panes (q) and their params (strength, blur radius, count, darkening).
    void publishFrost(const std::array<video::Float4, 12>& quads, const video::Float4& params, double at);
    // Up to four lights in the layout of the block's l table.
    void publishLights(const std::array<video::Float4, 8>& lights, int count, double at);
    // The lit engine's light lane was drawn at this time.
    void publishLightLane(double at);
    void setLinearLightOff(bool off);

    // The block for `now`: each part only while its publication is fresh.
    video::GlassFrost current(double now) const;

private:
    mutable std::mutex lock_;  // guards every field below
    std::array<video::Float4, 12> quads_{};
    video::Float4 params_{};
    double frostAt_ = -1e300;
    std::array<video::Float4, 8> lights_{};
    int lightCount_ = 0;
    double lightsAt_ = -1e300;
    double laneAt_ = -1e300;
    bool linearLightOff_ = false;
};

}  // namespace overlay::moments
