#pragma once
// A pool of equal surfaces (the stand-in for a pixel-buffer pool): surfaces
// handed out return to the pool when their last user lets go, so frames are
// produced without allocating. A threshold caps how many may be out at once.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/surface/surface.h"

namespace platform::surface {

class SurfacePool : public std::enable_shared_from_this<SurfacePool> {
public:
    struct Options {
        uint32_t width = 0;
        uint32_t height = 0;
        PixelFormat format = PixelFormat::bgra;
        size_t minimumCount = 0;  // made up front
    };
    enum class TakeError { overThreshold, allocationFailed };

    static Result<std::shared_ptr<SurfacePool>, std::string> create(const Options& options);

    // A free surface, or a new one. With a threshold, nothing is handed out
    // while `threshold` surfaces are already out.
    Result<std::shared_ptr<Surface>, TakeError> take(std::optional<size_t> threshold = std::nullopt);
    size_t outstanding() const;
    size_t freeCount() const;
    const Options& options() const { return options_; }

private:
    explicit SurfacePool(const Options& options) : options_(options) {}
    void giveBack(std::shared_ptr<Surface> surface);

    Options options_;
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<Surface>> free_;
    size_t outstanding_ = 0;
};

}  // namespace platform::surface
