#include "platform/surface/surface.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace platform::surface {

namespace {

constexpr uint32_t kMagic = 0x46435346;  // 'FCSF'
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 4096;    // one page; pixels start page-aligned

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

SurfaceId nextSurfaceId() {
    // IOSurface ids are unique system-wide; a random start per process keeps
    // ids of different processes apart in practice.
    static std::atomic<uint32_t> next{[] {
        std::random_device random;
        return (random() & 0x7fff0000u) | 1u;
    }()};
    uint32_t id = next.fetch_add(1, std::memory_order_relaxed);
    return id == 0 ? next.fetch_add(1, std::memory_order_relaxed) : id;
}

size_t roundUp(size_t value, size_t to) { return (value + to - 1) / to * to; }

}  // namespace

struct Surface::Header {
    uint32_t magic;
    uint32_t version;
    uint32_t id;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint64_t frameBytes;
    uint64_t copyStride;  // distance between the two pixel copies
    std::atomic<uint32_t> seed;
    std::atomic<uint32_t> frontIndex;
    std::atomic<uint32_t> writesBegun;  // lets readers notice a writer overtaking them
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the header's atomics are shared between processes");

size_t planeLayouts(uint32_t width, uint32_t height, PixelFormat format, PlaneLayout out[2]) {
    switch (format) {
    case PixelFormat::bgra:
        out[0] = {width, height, 4, width * 4, 0};
        return 1;
    case PixelFormat::nv12: {
        uint32_t chromaWidth = (width + 1) / 2;
        uint32_t chromaHeight = (height + 1) / 2;
        out[0] = {width, height, 1, width, 0};
        out[1] = {chromaWidth, chromaHeight, 2, chromaWidth * 2, uint64_t(width) * height};
        return 2;
    }
    }
    return 0;
}

Surface::Header* Surface::header() const { return reinterpret_cast<Header*>(base_); }

uint8_t* Surface::copyAt(uint32_t index) const {
    return base_ + kHeaderBytes + size_t(index & 1u) * roundUp(frameBytes_, 4096);
}

Result<std::shared_ptr<Surface>, std::string> Surface::create(uint32_t width, uint32_t height, PixelFormat format) {
    if (width == 0 || height == 0 || width > maxDimension || height > maxDimension)
        return Err(std::string("surface size out of range: ") + std::to_string(width) + "x" + std::to_string(height));
    PlaneLayout planes[2];
    if (planeLayouts(width, height, format, planes) == 0) return Err(std::string("unknown surface pixel format"));
    size_t frameBytes = planes[0].offset + size_t(planes[0].bytesPerRow) * planes[0].height;
    if (format == PixelFormat::nv12) frameBytes = planes[1].offset + size_t(planes[1].bytesPerRow) * planes[1].height;
    size_t stride = roundUp(frameBytes, 4096);

    int fd = memfd_create("feltcast-surface", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return Err(errnoText("memfd_create"));
    if (ftruncate(fd, off_t(kHeaderBytes + 2 * stride)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        std::string error = errnoText("surface memory");
        close(fd);
        return Err(error);
    }
    void* mem = mmap(nullptr, kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
        std::string error = errnoText("mmap");
        close(fd);
        return Err(error);
    }
    auto* header = static_cast<Header*>(mem);
    header->magic = kMagic;
    header->version = kVersion;
    header->id = nextSurfaceId();
    header->format = uint32_t(format);
    header->width = width;
    header->height = height;
    header->frameBytes = frameBytes;
    header->copyStride = stride;
    new (&header->seed) std::atomic<uint32_t>(1);
    new (&header->frontIndex) std::atomic<uint32_t>(0);
    new (&header->writesBegun) std::atomic<uint32_t>(0);
    munmap(mem, kHeaderBytes);
    auto result = map(fd, true);
    close(fd);
    return result;
}

Result<std::shared_ptr<Surface>, std::string> Surface::fromFd(int fd) { return map(fd, false); }

Result<std::shared_ptr<Surface>, std::string> Surface::map(int fd, bool created) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return Err(errnoText("fstat"));
    if (!created) {
        // Without these seals the sender could shrink the memory under us.
        int seals = fcntl(fd, F_GET_SEALS);
        if (seals < 0 || !(seals & F_SEAL_SHRINK)) return Err(std::string("surface fd is not a sealed surface"));
    }
    if (size_t(info.st_size) < kHeaderBytes) return Err(std::string("surface fd too small for its header"));
    size_t size = size_t(info.st_size);
    void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) return Err(errnoText("mmap"));

    std::shared_ptr<Surface> surface(new Surface());
    surface->base_ = static_cast<uint8_t*>(mem);
    surface->mappedBytes_ = size;
    const Header* header = surface->header();
    if (header->magic != kMagic || header->version != kVersion) return Err(std::string("not a surface (bad magic)"));
    auto format = PixelFormat(header->format);
    if (format != PixelFormat::bgra && format != PixelFormat::nv12) return Err(std::string("unknown surface pixel format"));
    if (header->width == 0 || header->height == 0 || header->width > maxDimension || header->height > maxDimension)
        return Err(std::string("surface size out of range"));
    surface->planeCount_ = planeLayouts(header->width, header->height, format, surface->planes_);
    const PlaneLayout& last = surface->planes_[surface->planeCount_ - 1];
    size_t frameBytes = last.offset + size_t(last.bytesPerRow) * last.height;
    if (header->frameBytes != frameBytes || header->copyStride != roundUp(frameBytes, 4096) ||
        kHeaderBytes + 2 * header->copyStride > size)
        return Err(std::string("surface header does not match its memory"));
    surface->id_ = header->id;
    surface->width_ = header->width;
    surface->height_ = header->height;
    surface->format_ = format;
    surface->frameBytes_ = frameBytes;
    surface->fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (surface->fd_ < 0) return Err(errnoText("dup"));
    surface->mappedBy_ = getpid();
    return surface;
}

Surface::~Surface() {
    if (base_) munmap(base_, mappedBytes_);
    if (fd_ >= 0) close(fd_);
}

int Surface::fd() const {
    if (!exported_.exchange(true, std::memory_order_acq_rel)) bringPending();
    return fd_;
}

void Surface::setPending(std::function<void()> publish) {
    {
        std::lock_guard lock(publishLock_);
        publish_ = std::move(publish);
    }
    pending_.store(true, std::memory_order_release);
}

void Surface::bringPending() const {
    if (!pending_.load(std::memory_order_acquire) || getpid() != mappedBy_) return;
    std::function<void()> publish;
    {
        std::lock_guard lock(publishLock_);
        publish = publish_;
    }
    // Called outside the lock: the producer may set a newer frame meanwhile.
    if (publish) publish();
}

uint32_t Surface::publishedSeed() const { return header()->seed.load(std::memory_order_acquire); }

uint32_t Surface::seed() const {
    bringPending();
    return publishedSeed();
}

Surface::FrontView Surface::publishedFront() const {
    uint32_t seed = header()->seed.load(std::memory_order_acquire);
    uint32_t index = header()->frontIndex.load(std::memory_order_acquire);
    return {copyAt(index), seed};
}

Surface::FrontView Surface::front() const {
    bringPending();
    return publishedFront();
}

uint32_t Surface::copyFrame(uint8_t* out) const {
    bringPending();
    const Header* h = header();
    for (;;) {
        uint32_t before = h->writesBegun.load(std::memory_order_acquire);
        uint32_t index = h->frontIndex.load(std::memory_order_acquire);
        uint32_t seed = h->seed.load(std::memory_order_acquire);
        std::memcpy(out, copyAt(index), frameBytes_);
        std::atomic_thread_fence(std::memory_order_acquire);
        uint32_t after = h->writesBegun.load(std::memory_order_relaxed);
        // The first write begun meanwhile fills the other copy; only a second
        // one can have written into the copy we read.
        if (after - before < 2) return seed;
    }
}

uint8_t* Surface::beginWrite(bool keepContents) {
    writeLock_.lock();
    header()->writesBegun.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    uint32_t front = header()->frontIndex.load(std::memory_order_acquire);
    uint8_t* back = copyAt(front + 1);
    if (keepContents) std::memcpy(back, copyAt(front), frameBytes_);
    return back;
}

uint32_t Surface::endWrite() {
    Header* h = header();
    uint32_t front = h->frontIndex.load(std::memory_order_relaxed);
    h->frontIndex.store((front + 1) & 1u, std::memory_order_release);
    uint32_t seed = h->seed.load(std::memory_order_relaxed) + 1;
    if (seed == 0) seed = 1;
    h->seed.store(seed, std::memory_order_release);
    writeLock_.unlock();
    return seed;
}

}  // namespace platform::surface
