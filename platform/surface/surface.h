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
#include <cstddef>
#include <cstdint>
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

    // Changes every time a new frame is published; never 0.
    uint32_t seed() const;
    // The fd behind the surface (owned by it; dup it to pass it on).
    int fd() const { return fd_; }

    // The current frame. The pointer stays valid as long as the surface, but
    // after two more publications its bytes belong to a newer frame: use
    // copyFrame when the frame must be read whole while a writer runs.
    struct FrontView {
        const uint8_t* data;
        uint32_t seed;
    };
    FrontView front() const;
    const uint8_t* planeData(const FrontView& view, size_t planeIndex) const { return view.data + planes_[planeIndex].offset; }

    // Copies the current frame into `out` (frameBytes() long) and answers its
    // seed. A copy that a writer overtook is taken again.
    uint32_t copyFrame(uint8_t* out) const;

    // Writing: beginWrite hands out the back copy (with the current frame
    // already in it when `keepContents`), endWrite publishes it.
    uint8_t* beginWrite(bool keepContents = false);
    uint32_t endWrite();

public:
    struct Header;  // in the shared memory

private:
    Surface() = default;
    static Result<std::shared_ptr<Surface>, std::string> map(int fd, bool created);
    Header* header() const;
    uint8_t* copyAt(uint32_t index) const;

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
};

// The plane layout of a format, as the surfaces use it (rows unpadded).
size_t planeLayouts(uint32_t width, uint32_t height, PixelFormat format, PlaneLayout out[2]);

}  // namespace platform::surface
