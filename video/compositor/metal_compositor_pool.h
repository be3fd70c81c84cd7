#pragma once
// The GPU compositor's pools of output frames: BGRA shared surfaces of one
// size, each with the texture the GPU draws it through, made once and kept
// with the surface (the texture cache's role), so a reused frame costs no new
// GL objects. A frame handed out returns to its pool when its last user lets
// go. A threshold caps how many are out at once (a stalled consumer then
// makes takes fail instead of memory grow), and free frames beyond the
// minimum count that stayed unused longer than the maximum age are dropped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::gpu {
class Texture;
}
namespace platform::surface {
class Surface;
}

namespace video {

class CompositorFramePool : public std::enable_shared_from_this<CompositorFramePool> {
public:
    struct Limits {
        std::size_t minimumCount = 0;
        double maximumAgeSeconds = 0.5;
        std::size_t allocationThreshold = 0;
    };
    struct Slot {
        std::shared_ptr<platform::surface::Surface> surface;  // the pool's own reference
        std::shared_ptr<platform::gpu::Texture> texture;      // made by the user on first need
        double freedAt = 0;
    };
    struct Lease {
        std::shared_ptr<platform::surface::Surface> frame;  // returns the slot when released
        std::shared_ptr<Slot> slot;                         // the caller's alone while out
    };

    // Nothing when the first surfaces cannot be made.
    static std::shared_ptr<CompositorFramePool> create(std::uint32_t width, std::uint32_t height, const Limits& limits,
                                                       std::function<double()> clock);

    // A frame, or nothing when `allocationThreshold` frames are out or no
    // surface can be made.
    std::optional<Lease> take();

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::size_t outstanding() const;
    std::size_t freeCount() const;

private:
    CompositorFramePool(std::uint32_t width, std::uint32_t height, const Limits& limits, std::function<double()> clock)
        : width_(width), height_(height), limits_(limits), clock_(std::move(clock)) {}
    void giveBack(std::shared_ptr<Slot> slot);

    std::uint32_t width_, height_;
    Limits limits_;
    std::function<double()> clock_;
    mutable std::mutex lock_;  // guards free_ and outstanding_
    std::vector<std::shared_ptr<Slot>> free_;
    std::size_t outstanding_ = 0;
};

}  // namespace video
