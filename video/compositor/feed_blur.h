#pragma once
// The between-hands feed blur: the camera picture under the overlay blurs in
// while the game state manager's flag is up and clears when it drops, ramping
// at every output tick (0.4 s to rise fully, 0.25 s to fall).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::surface {
class Surface;
}

// Set by the game state manager while the camera feed behind the overlay is
// to be blurred; read by the program compositor on its own thread.
inline std::atomic<bool>& feedBlurActive() {
    static std::atomic<bool> active{false};
    return active;
}

namespace video {

using PixelBuffer = std::shared_ptr<platform::surface::Surface>;

class FeedBlur {
public:
    static constexpr float kRiseRate = 2.5f;  // per second
    static constexpr float kFallRate = 4.0f;
    static constexpr double kMaxStep = 0.1;  // seconds
    static constexpr float kThreshold = 0.01f;
    static constexpr float kRadiusFactor = 0.032f;  // of the frame height
    static constexpr float kMinimumRadius = 1.0f;

    using Clock = std::function<double()>;
    using Blurrer = std::function<PixelBuffer(const PixelBuffer& frame, float sigma)>;
    // clock: absolute seconds (the dispatch clock when empty); blurrer: the
    // GPU blur (MetalCompositor::shared()'s when empty); flag: the
    // between-hands flag (feedBlurActive() when empty).
    explicit FeedBlur(Clock clock = {}, Blurrer blurrer = {}, std::function<bool()> flag = {});

    // The compositor's output queue, once per tick: the frame, blurred or not.
    PixelBuffer applyFeedBlur(const PixelBuffer& frame);

    float amount() const { return feedBlurAmount_; }
    // The blur radius for an amount on a frame of this height (0 = none).
    static float radiusFor(float amount, std::uint32_t frameHeight);

private:
    Clock clock_;
    Blurrer blurrer_;
    std::function<bool()> flag_;
    float feedBlurAmount_ = 0;
    double feedBlurLastTick_ = 0;
};

}  // namespace video
