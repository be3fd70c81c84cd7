#pragma once
// The room-light probe: samples the camera picture for the room's light
// colour and level, at most every 0.5 s of the caller's time, off the
// caller's thread. Switched off by FC_ROOM_PROBE_OFF=1 (read once).
#include <memory>
#include <mutex>
#include <optional>

namespace platform::surface {
class Surface;
}

namespace overlay::animator {

struct RoomLight {
    float r = 0, g = 0, b = 0;  // mean colour, 0 ... 1
    float level = 0;            // Rec. 709 luma of the mean
};

class RoomLightProbe {
public:
    static RoomLightProbe& shared();
    static constexpr double kIntervalSeconds = 0.5;

    // Returns at once; the analysis runs asynchronously.
    void probe(const std::shared_ptr<platform::surface::Surface>& frame, double now);
    // The last analysis, if any.
    std::optional<RoomLight> latest() const;
    // How many analyses were started (for tests).
    int started() const;

    // Synchronous analysis of one BGRA frame (a sparse grid of samples).
    static std::optional<RoomLight> analyse(const platform::surface::Surface& frame);

private:
    mutable std::mutex lock_;  // guards the fields below
    double lastProbeAt_ = -1e300;
    int started_ = 0;
    std::optional<RoomLight> latest_;
};

}  // namespace overlay::animator
