#include "video/compositor/metal_compositor_pool.h"

#include "platform/surface/surface.h"

namespace video {

std::shared_ptr<CompositorFramePool> CompositorFramePool::create(std::uint32_t width, std::uint32_t height,
                                                                 const Limits& limits, std::function<double()> clock) {
    std::shared_ptr<CompositorFramePool> pool(new CompositorFramePool(width, height, limits, std::move(clock)));
    std::size_t initial = limits.minimumCount > 0 ? limits.minimumCount : 1;
    for (std::size_t i = 0; i < initial; ++i) {
        auto surface = platform::surface::Surface::create(width, height, platform::surface::PixelFormat::bgra);
        if (!surface) return nullptr;
        auto slot = std::make_shared<Slot>();
        slot->surface = std::move(surface).value();
        slot->freedAt = pool->clock_();
        pool->free_.push_back(std::move(slot));
    }
    return pool;
}

std::optional<CompositorFramePool::Lease> CompositorFramePool::take() {
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard guard(lock_);
        if (limits_.allocationThreshold > 0 && outstanding_ >= limits_.allocationThreshold) return std::nullopt;
        // Free frames idle past the maximum age go, down to the minimum count
        // (the oldest sit at the front).
        double now = clock_();
        while (free_.size() > limits_.minimumCount && now - free_.front()->freedAt > limits_.maximumAgeSeconds)
            free_.erase(free_.begin());
        if (!free_.empty()) {
            slot = std::move(free_.back());
            free_.pop_back();
        }
        ++outstanding_;
    }
    if (!slot) {
        auto surface = platform::surface::Surface::create(width_, height_, platform::surface::PixelFormat::bgra);
        if (!surface) {
            std::lock_guard guard(lock_);
            --outstanding_;
            return std::nullopt;
        }
        slot = std::make_shared<Slot>();
        slot->surface = std::move(surface).value();
    }
    std::weak_ptr<CompositorFramePool> weakPool = weak_from_this();
    auto* raw = slot->surface.get();
    std::shared_ptr<platform::surface::Surface> frame(raw, [weakPool, slot](platform::surface::Surface*) mutable {
        if (auto pool = weakPool.lock()) pool->giveBack(std::move(slot));
    });
    return Lease{std::move(frame), std::move(slot)};
}

void CompositorFramePool::giveBack(std::shared_ptr<Slot> slot) {
    std::lock_guard guard(lock_);
    --outstanding_;
    slot->freedAt = clock_();
    free_.push_back(std::move(slot));
}

std::size_t CompositorFramePool::outstanding() const {
    std::lock_guard guard(lock_);
    return outstanding_;
}

std::size_t CompositorFramePool::freeCount() const {
    std::lock_guard guard(lock_);
    return free_.size();
}

}  // namespace video
