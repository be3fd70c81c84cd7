#pragma once
// GPU resources: textures, buffers and sampler states. They are made by a
// Device and may be held and dropped on any thread; their GL objects live on
// the device's GL thread and are deleted there.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace platform::surface {
class Surface;
}

namespace platform::gpu {

namespace detail {
class Core;
struct SyncHolder;
struct Execution;
}  // namespace detail

class Texture : public std::enable_shared_from_this<Texture> {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    PixelFormat pixelFormat() const { return descriptor_.pixelFormat; }
    uint32_t width() const { return descriptor_.width; }
    uint32_t height() const { return descriptor_.height; }
    uint32_t mipmapLevelCount() const { return descriptor_.mipmapLevelCount; }
    uint32_t usage() const { return descriptor_.usage; }
    const std::string& label() const { return descriptor_.label; }
    void setLabel(std::string label) { descriptor_.label = std::move(label); }

    // The shared surface behind the texture, if any (and its plane).
    const std::shared_ptr<surface::Surface>& iosurface() const { return surface_; }
    size_t iosurfacePlane() const { return plane_; }

    // Copies pixels into a region of one level (rows top first). For a
    // surface-backed texture the surface takes the new pixels too. Ordered
    // before every command buffer committed afterwards.
    void replaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow);
    // Reads a region of one level back (rows top first); waits for the GPU.
    void getBytes(void* out, size_t bytesPerRow, const Region& region, uint32_t level = 0) const;

private:
    friend class Device;
    friend struct detail::Execution;
    Texture(std::shared_ptr<detail::Core> core, const TextureDescriptor& descriptor)
        : core_(std::move(core)), descriptor_(descriptor) {}

    // Copies a frame the surface lacks into it (GL thread).
    void publishPendingFrame();

    std::shared_ptr<detail::Core> core_;
    TextureDescriptor descriptor_;
    uint32_t name_ = 0;         // GL texture
    uint32_t framebuffer_ = 0;  // made on first use as a render target (GL thread)
    bool ownsName_ = true;

    // Surface backing (GL thread only, except the members noted). A frame
    // drawn into the texture is copied into the surface when a reader asks
    // for it (or at once when the surface is read outside this process).
    std::shared_ptr<surface::Surface> surface_;
    size_t plane_ = 0;
    uint32_t knownSeed_ = 0;  // the surface seed the GL texture matches (or was drawn over)
    std::atomic<bool> gpuNewer_{false};  // the texture holds a frame the surface lacks
    uint32_t packBuffers_[2] = {0, 0};
    uint32_t nextPackBuffer_ = 0;
    uint32_t readbacksInFlight_ = 0;

    // Sharing with devices of the same share group.
    std::shared_ptr<Texture> sharedFrom_;  // set on the consumer's view
    mutable std::mutex shareLock_;
    bool sharedOut_ = false;                            // guarded by shareLock_
    std::shared_ptr<detail::SyncHolder> lastWriteSync_;  // guarded by shareLock_
};

// A small block of memory the CPU and the GPU both see (Metal's shared
// storage): CPU writes before a commit reach the GPU; GPU writes are visible
// after the command buffer completed.
class Buffer {
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void* contents() { return shadow_.data(); }
    const void* contents() const { return shadow_.data(); }
    size_t length() const { return shadow_.size(); }
    std::string label;

private:
    friend class Device;
    friend struct detail::Execution;
    Buffer(std::shared_ptr<detail::Core> core, size_t length) : core_(std::move(core)), shadow_(length) {}
    std::shared_ptr<detail::Core> core_;
    std::vector<uint8_t> shadow_;
    uint32_t name_ = 0;
};

class SamplerState {
public:
    ~SamplerState();
    SamplerState(const SamplerState&) = delete;
    SamplerState& operator=(const SamplerState&) = delete;
    const SamplerDescriptor& descriptor() const { return descriptor_; }

private:
    friend class Device;
    friend struct detail::Execution;
    SamplerState(std::shared_ptr<detail::Core> core, const SamplerDescriptor& descriptor)
        : core_(std::move(core)), descriptor_(descriptor) {}
    std::shared_ptr<detail::Core> core_;
    SamplerDescriptor descriptor_;
    uint32_t name_ = 0;
    // The same filtering for textures of one level: no mip filter (it would
    // pick level 0 anyway) and no anisotropy, which software rasterisers
    // otherwise pay for on every sample.
    uint32_t singleLevelName_ = 0;
};

}  // namespace platform::gpu
