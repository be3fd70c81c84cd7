#pragma once
// Shared pixel buffers: the stand-in for IOSurface. A surface is one memfd
// holding a small header and two copies of the pixels (front and back). A
// writer fills the back copy and publishes it, which swaps front and back and
// advances the change seed; readers always see a whole frame and can tell by
// the seed whether the pixels changed. The fd can be handed to another
// process, which maps the same memory (Surface::fromFd).
//
// One writer at a time per surface (the GPU readback or one CPU producer);
// any number of readers, in any process.
//
// A producer in this process (the GPU layer) may hold a frame newer than the
// surface's memory and copy it in only when someone looks: seed(), front()
// and copyFrame() bring such a pending frame in first, so readers in this
// process always see the newest frame. Once the fd has been handed out
// (fd()), readers elsewhere cannot ask, and the producer publishes every
// frame as it is made.
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/result.h"

namespace platform::surface {

// The four-character codes of the formats (Core Video's values).
enum class PixelFormat : uint32_t {
    bgra = 0x42475241,  // 'BGRA': one plane, 4 bytes per pixel, B G R A
    nv12 = 0x34323076,  // '420v': Y plane, then interleaved CbCr at half size
};

struct PlaneLayout {
    uint32_t width = 0;   // in elements (pixels, or CbCr pairs)
    uint32_t height = 0;  // in rows
    uint32_t bytesPerElement = 0;
    uint32_t bytesPerRow = 0;
    uint64_t offset = 0;  // from the start of one pixel copy
};

using SurfaceId = uint32_t;

class Surface {
public:
    static constexpr uint32_t maxDimension = 16384;

    // A new surface, filled with zeros, seed 1.
    static Result<std::shared_ptr<Surface>, std::string> create(uint32_t width, uint32_t height, PixelFormat format);
    // Maps a surface that another process (or this one) made. The fd is
    // duplicated; the caller keeps its own. Everything in the header is
    // checked against the fd's real size before any pixel is touched.
    static Result<std::shared_ptr<Surface>, std::string> fromFd(int fd);

    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    SurfaceId id() const { return id_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    PixelFormat pixelFormat() const { return format_; }
    size_t planeCount() const { return planeCount_; }
    const PlaneLayout& plane(size_t index) const { return planes_[index]; }
    // Bytes of one whole frame (all planes).
    size_t frameBytes() const { return frameBytes_; }

    // Changes every time a new frame is published; never 0. Brings in a
    // pending frame first.
    uint32_t seed() const;
    // The fd behind the surface (owned by it; dup it to pass it on). Taking
    // it marks the surface as read outside this process.
    int fd() const;
    bool sharedOutOfProcess() const { return exported_.load(std::memory_order_acquire); }

    // The current frame. The pointer stays valid as long as the surface, but
    // after two more publications its bytes belong to a newer frame: use
    // copyFrame when the frame must be read whole while a writer runs.
    struct FrontView {
        const uint8_t* data;
        uint32_t seed;
    };
    FrontView front() const;
    // The frame and seed in memory now, without asking a producer for a
    // pending frame (what a reader in another process sees).
    FrontView publishedFront() const;
    uint32_t publishedSeed() const;
    const uint8_t* planeData(const FrontView& view, size_t planeIndex) const { return view.data + planes_[planeIndex].offset; }

    // Copies the current frame into `out` (frameBytes() long) and answers its
    // seed. A copy that a writer overtook is taken again.
    uint32_t copyFrame(uint8_t* out) const;

    // Writing: beginWrite hands out the back copy (with the current frame
    // already in it when `keepContents`), endWrite publishes it.
    uint8_t* beginWrite(bool keepContents = false);
    uint32_t endWrite();

    // For a producer holding a newer frame than the memory: `publish` brings
    // it in (writing it with beginWrite/endWrite, then calling clearPending);
    // readers in this process call it before they look. It must be safe to
    // call from any thread and more than once.
    void setPending(std::function<void()> publish);
    void clearPending() { pending_.store(false, std::memory_order_release); }
    bool hasPending() const { return pending_.load(std::memory_order_acquire); }

public:
    struct Header;  // in the shared memory

private:
    Surface() = default;
    static Result<std::shared_ptr<Surface>, std::string> map(int fd, bool created);
    Header* header() const;
    uint8_t* copyAt(uint32_t index) const;
    void bringPending() const;

    int fd_ = -1;
    uint8_t* base_ = nullptr;
    size_t mappedBytes_ = 0;
    SurfaceId id_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    PixelFormat format_ = PixelFormat::bgra;
    size_t planeCount_ = 0;
    PlaneLayout planes_[2];
    size_t frameBytes_ = 0;
    std::mutex writeLock_;

    pid_t mappedBy_ = 0;  // a forked child has no producer thread to ask
    mutable std::atomic<bool> exported_{false};
    std::atomic<bool> pending_{false};
    mutable std::mutex publishLock_;  // guards publish_
    std::function<void()> publish_;
};

// The plane layout of a format, as the surfaces use it (rows unpadded).
size_t planeLayouts(uint32_t width, uint32_t height, PixelFormat format, PlaneLayout out[2]);

}  // namespace platform::surface
