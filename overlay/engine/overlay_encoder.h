#pragma once
// The one drawing interface of every overlay graphic, shaped like the few
// render-encoder calls the overlay makes. The direct encoder forwards to a
// real render encoder; the recording encoder issues no GPU work and keeps
// one record per draw (bound state, hash, screen bounds, volatile mark), so
// a frame can be compared with the previous one and replayed in part.
// Encoders carry no locks: one thread (the frame thread) uses one at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/gpu/command_buffer.h"
#include "platform/gpu/device.h"

using ByteBlock = std::vector<std::uint8_t>;

struct OverlayRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const OverlayRect&, const OverlayRect&) = default;
};

class OverlayEncoder {
public:
    virtual ~OverlayEncoder() = default;
    virtual platform::gpu::Device& device() const = 0;
    virtual void setRenderPipelineState(const std::shared_ptr<platform::gpu::RenderPipelineState>& pipeline) = 0;
    virtual void setVertexBytes(const void* bytes, size_t length, uint32_t index) = 0;
    virtual void setFragmentBytes(const void* bytes, size_t length, uint32_t index) = 0;
    virtual void setFragmentTexture(const std::shared_ptr<platform::gpu::Texture>& texture, uint32_t index) = 0;
    // The two slots the interface keeps for samplers and the scissor.
    virtual void setFragmentSamplerState(const std::shared_ptr<platform::gpu::SamplerState>& sampler,
                                         uint32_t index) = 0;
    virtual void setScissorRect(const std::optional<platform::gpu::ScissorRect>& rect) = 0;
    virtual void drawPrimitives(platform::gpu::PrimitiveType type, uint32_t start, uint32_t count) = 0;
};

class DirectOverlayEncoder final : public OverlayEncoder {
public:
    DirectOverlayEncoder(std::shared_ptr<platform::gpu::Device> device,
                         std::unique_ptr<platform::gpu::RenderCommandEncoder> real)
        : device_(std::move(device)), real_(std::move(real)) {}

    platform::gpu::Device& device() const override { return *device_; }
    void setRenderPipelineState(const std::shared_ptr<platform::gpu::RenderPipelineState>& pipeline) override;
    void setVertexBytes(const void* bytes, size_t length, uint32_t index) override;
    void setFragmentBytes(const void* bytes, size_t length, uint32_t index) override;
    void setFragmentTexture(const std::shared_ptr<platform::gpu::Texture>& texture, uint32_t index) override;
    void setFragmentSamplerState(const std::shared_ptr<platform::gpu::SamplerState>& sampler, uint32_t index) override;
    // None sets the whole target.
    void setScissorRect(const std::optional<platform::gpu::ScissorRect>& rect) override;
    void drawPrimitives(platform::gpu::PrimitiveType type, uint32_t start, uint32_t count) override;

    platform::gpu::RenderCommandEncoder& real() { return *real_; }

private:
    std::shared_ptr<platform::gpu::Device> device_;
    std::unique_ptr<platform::gpu::RenderCommandEncoder> real_;
};

struct OverlayDraw {
    std::shared_ptr<platform::gpu::RenderPipelineState> pipeline;
    std::map<uint32_t, ByteBlock> vertexBytes;
    std::map<uint32_t, ByteBlock> fragmentBytes;
    std::map<uint32_t, std::shared_ptr<platform::gpu::Texture>> textures;
    std::map<uint32_t, std::shared_ptr<platform::gpu::SamplerState>> samplers;
    std::optional<platform::gpu::ScissorRect> scissor;
    platform::gpu::PrimitiveType type = platform::gpu::PrimitiveType::triangle;
    uint32_t start = 0;
    uint32_t count = 0;
    bool isVolatile = false;
    std::optional<OverlayRect> bounds;
    std::uint64_t hash = 0;
};

class RecordingOverlayEncoder final : public OverlayEncoder {
public:
    using PipelineSet = std::set<const platform::gpu::RenderPipelineState*>;

    RecordingOverlayEncoder(std::shared_ptr<platform::gpu::Device> device, PipelineSet perspectivePipelines,
                            double targetWidth, double targetHeight);

    platform::gpu::Device& device() const override { return *device_; }
    void setRenderPipelineState(const std::shared_ptr<platform::gpu::RenderPipelineState>& pipeline) override;
    void setVertexBytes(const void* bytes, size_t length, uint32_t index) override;
    void setFragmentBytes(const void* bytes, size_t length, uint32_t index) override;
    void setFragmentTexture(const std::shared_ptr<platform::gpu::Texture>& texture, uint32_t index) override;
    void setFragmentSamplerState(const std::shared_ptr<platform::gpu::SamplerState>& sampler, uint32_t index) override;
    void setScissorRect(const std::optional<platform::gpu::ScissorRect>& rect) override { scissor = rect; }
    // Appends one record; nothing without a bound pipeline.
    void drawPrimitives(platform::gpu::PrimitiveType type, uint32_t start, uint32_t count) override;

    // The bounds rule: target pixels a draw can touch, none when its extent
    // cannot be worked out from its vertex bytes.
    static std::optional<OverlayRect> drawBounds(const std::map<uint32_t, ByteBlock>& vertexBytes, uint32_t start,
                                                 uint32_t count, bool perspective, double targetWidth,
                                                 double targetHeight);

    double targetWidth = 0, targetHeight = 0;
    PipelineSet perspectivePipelines;
    std::vector<OverlayDraw> draws;
    std::shared_ptr<platform::gpu::RenderPipelineState> pipeline;
    std::map<uint32_t, ByteBlock> vertexBytes;
    std::map<uint32_t, ByteBlock> fragmentBytes;
    std::map<uint32_t, std::shared_ptr<platform::gpu::Texture>> textures;
    // Written directly by the owner as well (the renderer presets sampler 0).
    std::map<uint32_t, std::shared_ptr<platform::gpu::SamplerState>> samplers;
    std::optional<platform::gpu::ScissorRect> scissor;

private:
    std::shared_ptr<platform::gpu::Device> device_;
};
