#include "video/compositor/feed_blur.h"

#include <algorithm>
#include <chrono>

#include "platform/dispatch/clock.h"
#include "platform/surface/surface.h"
#include "video/compositor/metal_compositor.h"

namespace video {

FeedBlur::FeedBlur(Clock clock, Blurrer blurrer, std::function<bool()> flag)
    : clock_(std::move(clock)), blurrer_(std::move(blurrer)), flag_(std::move(flag)) {
    if (!clock_)
        clock_ = [] { return std::chrono::duration<double>(platform::dispatch::now().time_since_epoch()).count(); };
    if (!blurrer_)
        blurrer_ = [](const PixelBuffer& frame, float sigma) -> PixelBuffer {
            auto* compositor = MetalCompositor::shared();
            return compositor ? compositor->blur(frame, sigma) : nullptr;
        };
    if (!flag_) flag_ = [] { return feedBlurActive().load(std::memory_order_relaxed); };
}

float FeedBlur::radiusFor(float amount, std::uint32_t frameHeight) {
    if (amount <= kThreshold) return 0;
    float radius = amount * float(frameHeight) * kRadiusFactor;
    return radius < kMinimumRadius ? 0 : radius;
}

PixelBuffer FeedBlur::applyFeedBlur(const PixelBuffer& frame) {
    float target = flag_() ? 1.0f : 0.0f;
    double now = clock_();
    double dt = feedBlurLastTick_ > 0 ? std::min(kMaxStep, now - feedBlurLastTick_) : 0.0;
    feedBlurLastTick_ = now;
    float a = feedBlurAmount_;
    if (a < target) a = std::min(a + kRiseRate * float(dt), target);
    else if (a > target) a = std::max(a - kFallRate * float(dt), target);
    feedBlurAmount_ = a;
    if (!frame) return frame;
    float radius = radiusFor(a, frame->height());
    if (radius <= 0) return frame;
    if (auto blurred = blurrer_(frame, radius)) return blurred;
    return frame;
}

}  // namespace video
