#pragma once
// Command queues, command buffers and their encoders. Encoding records
// commands on the caller's thread; commit hands them to the device's GL
// thread, which runs command buffers one after another in commit order.
// A command buffer completes when the GPU ran its commands; completion
// handlers then run on the GL thread. A frame drawn into a surface-backed
// texture reaches the surface's memory when a reader in this process looks
// at the surface, or by completion once the surface's fd was handed out.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"
#include "platform/gpu/library.h"
#include "platform/gpu/resources.h"

namespace platform::gpu {

namespace detail {
class Core;
struct Execution;
struct Recording;
}  // namespace detail

struct RenderPassDescriptor {
    struct ColorAttachment {
        std::shared_ptr<Texture> texture;
        uint32_t level = 0;
        LoadAction loadAction = LoadAction::dontCare;
        StoreAction storeAction = StoreAction::store;
        ClearColor clearColor;
    } colorAttachment;
};

class CommandBuffer;

class RenderCommandEncoder {
public:
    void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& pipeline);
    void setVertexBytes(const void* bytes, size_t length, uint32_t index);
    void setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    void setFragmentBytes(const void* bytes, size_t length, uint32_t index);
    void setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    // Texture i is sampled with sampler state i, else with sampler state 0,
    // else with linear filtering clamped to the edge.
    void setFragmentTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
    void setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index);
    // Clamped to the target; the whole target until set.
    void setScissorRect(const ScissorRect& rect);
    void drawPrimitives(PrimitiveType type, uint32_t vertexStart, uint32_t vertexCount);
    void endEncoding();
    std::string label;

private:
    friend class CommandBuffer;
    explicit RenderCommandEncoder(CommandBuffer& buffer) : buffer_(&buffer) {}
    CommandBuffer* buffer_;
    uint32_t targetWidth_ = 0, targetHeight_ = 0;
    bool ended_ = false;
};

class BlitCommandEncoder {
public:
    void copyTexture(const std::shared_ptr<Texture>& source, uint32_t sourceLevel, Origin sourceOrigin, Size size,
                     const std::shared_ptr<Texture>& destination, uint32_t destinationLevel, Origin destinationOrigin);
    // The whole of level 0 of one texture into another of the same size.
    void copyTexture(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);
    void generateMipmaps(const std::shared_ptr<Texture>& texture);
    void endEncoding();
    std::string label;

private:
    friend class CommandBuffer;
    friend class BilinearScaler;
    // The whole source, filtered linearly, onto the whole destination.
    void scaleLinear(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);
    explicit BlitCommandEncoder(CommandBuffer& buffer) : buffer_(&buffer) {}
    CommandBuffer* buffer_;
    bool ended_ = false;
};

class ComputeCommandEncoder {
public:
    void setComputePipelineState(const std::shared_ptr<ComputePipelineState>& pipeline);
    // Readable through the sampler binding, writable (rgba8 and rgba16f
    // textures) through the image binding of the same index.
    void setTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
    void setBytes(const void* bytes, size_t length, uint32_t index);
    void setBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    // The threadgroup size is the pipeline's own (see ComputePipelineState).
    void dispatchThreadgroups(Size threadgroups);
    void endEncoding();
    std::string label;

private:
    friend class CommandBuffer;
    explicit ComputeCommandEncoder(CommandBuffer& buffer) : buffer_(&buffer) {}
    CommandBuffer* buffer_;
    bool ended_ = false;
};

class CommandBuffer : public std::enable_shared_from_this<CommandBuffer> {
public:
    ~CommandBuffer();
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    // Nothing (and no encoder) once committed, or while another encoder of
    // this buffer has not ended.
    std::unique_ptr<RenderCommandEncoder> makeRenderCommandEncoder(const RenderPassDescriptor& pass);
    std::unique_ptr<BlitCommandEncoder> makeBlitCommandEncoder();
    std::unique_ptr<ComputeCommandEncoder> makeComputeCommandEncoder();

    // Runs on the GL thread once the buffer completed (or failed).
    void addCompletedHandler(std::function<void(CommandBuffer&)> handler);
    void commit();
    void waitUntilCompleted();
    CommandBufferStatus status() const;
    // The reason of an error status.
    std::string errorText() const;
    std::string label;

private:
    friend class CommandQueue;
    friend class RenderCommandEncoder;
    friend class BlitCommandEncoder;
    friend class ComputeCommandEncoder;
    friend struct detail::Execution;
    explicit CommandBuffer(std::shared_ptr<detail::Core> core);
    void finish(std::optional<std::string> error);  // GL thread

    std::shared_ptr<detail::Core> core_;
    std::unique_ptr<detail::Recording> recording_;
    bool encoderOpen_ = false;
    mutable std::mutex lock_;
    std::condition_variable completed_;
    CommandBufferStatus status_ = CommandBufferStatus::notEnqueued;
    bool released_ = false;  // completed, and the GL thread is done with it
    std::string error_;
    std::vector<std::function<void(CommandBuffer&)>> handlers_;
};

class CommandQueue {
public:
    std::shared_ptr<CommandBuffer> makeCommandBuffer();
    std::string label;

private:
    friend class Device;
    explicit CommandQueue(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::Core> core_;
};

}  // namespace platform::gpu
