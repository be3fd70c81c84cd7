#include "platform/surface/surface_pool.h"

namespace platform::surface {

Result<std::shared_ptr<SurfacePool>, std::string> SurfacePool::create(const Options& options) {
    std::shared_ptr<SurfacePool> pool(new SurfacePool(options));
    for (size_t i = 0; i < options.minimumCount; ++i) {
        auto surface = Surface::create(options.width, options.height, options.format);
        if (!surface) return Err(surface.error());
        pool->free_.push_back(std::move(surface).value());
    }
    if (options.minimumCount == 0) {
        // Check the size once, so a pool that can never give a surface fails here.
        auto probe = Surface::create(options.width, options.height, options.format);
        if (!probe) return Err(probe.error());
        pool->free_.push_back(std::move(probe).value());
    }
    return pool;
}

Result<std::shared_ptr<Surface>, SurfacePool::TakeError> SurfacePool::take(std::optional<size_t> threshold) {
    std::shared_ptr<Surface> surface;
    {
        std::lock_guard lock(lock_);
        if (threshold && outstanding_ >= *threshold) return Err(TakeError::overThreshold);
        if (!free_.empty()) {
            surface = std::move(free_.back());
            free_.pop_back();
        }
        ++outstanding_;
    }
    if (!surface) {
        auto made = Surface::create(options_.width, options_.height, options_.format);
        if (!made) {
            std::lock_guard lock(lock_);
            --outstanding_;
            return Err(TakeError::allocationFailed);
        }
        surface = std::move(made).value();
    }
    // The handle given out shares the surface; when it goes, the surface
    // returns to the pool (or is freed when the pool has gone).
    std::weak_ptr<SurfacePool> weakPool = weak_from_this();
    Surface* raw = surface.get();
    return std::shared_ptr<Surface>(raw, [weakPool, surface](Surface*) mutable {
        if (auto pool = weakPool.lock()) pool->giveBack(std::move(surface));
    });
}

void SurfacePool::giveBack(std::shared_ptr<Surface> surface) {
    std::lock_guard lock(lock_);
    --outstanding_;
    free_.push_back(std::move(surface));
}

size_t SurfacePool::outstanding() const {
    std::lock_guard lock(lock_);
    return outstanding_;
}

size_t SurfacePool::freeCount() const {
    std::lock_guard lock(lock_);
    return free_.size();
}

}  // namespace platform::surface
