#include "overlay/engine/overlay_encoder.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using platform::gpu::PrimitiveType;

ByteBlock copyBytes(const void* bytes, size_t length) {
    if (!bytes || length == 0) return {};
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    return ByteBlock(p, p + length);
}

// FNV-1a over the inputs; only compared within one run.
class Hasher {
public:
    void bytes(const void* data, size_t length) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (size_t i = 0; i < length; ++i) {
            value_ ^= p[i];
            value_ *= 0x100000001b3ULL;
        }
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    void block(const ByteBlock& b) {
        value(static_cast<std::uint64_t>(b.size()));
        bytes(b.data(), std::min<size_t>(b.size(), 80));
    }
    std::uint64_t result() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

float readFloat(const ByteBlock& block, size_t offset) {
    float f;
    std::memcpy(&f, block.data() + offset, sizeof f);
    return f;
}

}  // namespace

// ---- direct ----

void DirectOverlayEncoder::setRenderPipelineState(const std::shared_ptr<platform::gpu::RenderPipelineState>& pipeline) {
    real_->setRenderPipelineState(pipeline);
}
void DirectOverlayEncoder::setVertexBytes(const void* bytes, size_t length, uint32_t index) {
    real_->setVertexBytes(bytes, length, index);
}
void DirectOverlayEncoder::setFragmentBytes(const void* bytes, size_t length, uint32_t index) {
    real_->setFragmentBytes(bytes, length, index);
}
void DirectOverlayEncoder::setFragmentTexture(const std::shared_ptr<platform::gpu::Texture>& texture, uint32_t index) {
    real_->setFragmentTexture(texture, index);
}
void DirectOverlayEncoder::setFragmentSamplerState(const std::shared_ptr<platform::gpu::SamplerState>& sampler,
                                                   uint32_t index) {
    real_->setFragmentSamplerState(sampler, index);
}
void DirectOverlayEncoder::setScissorRect(const std::optional<platform::gpu::ScissorRect>& rect) {
    real_->setScissorRect(rect.value_or(platform::gpu::ScissorRect{0, 0, std::numeric_limits<int32_t>::max(),
                                                                   std::numeric_limits<int32_t>::max()}));
}
void DirectOverlayEncoder::drawPrimitives(PrimitiveType type, uint32_t start, uint32_t count) {
    real_->drawPrimitives(type, start, count);
}

// ---- recording ----

RecordingOverlayEncoder::RecordingOverlayEncoder(std::shared_ptr<platform::gpu::Device> device,
                                                 PipelineSet perspective, double width, double height)
    : targetWidth(width), targetHeight(height), perspectivePipelines(std::move(perspective)), device_(std::move(device)) {
    draws.reserve(1024);
}

void RecordingOverlayEncoder::setRenderPipelineState(
    const std::shared_ptr<platform::gpu::RenderPipelineState>& newPipeline) {
    pipeline = newPipeline;
}
void RecordingOverlayEncoder::setVertexBytes(const void* bytes, size_t length, uint32_t index) {
    vertexBytes[index] = copyBytes(bytes, length);
}
void RecordingOverlayEncoder::setFragmentBytes(const void* bytes, size_t length, uint32_t index) {
    fragmentBytes[index] = copyBytes(bytes, length);
}
void RecordingOverlayEncoder::setFragmentTexture(const std::shared_ptr<platform::gpu::Texture>& texture,
                                                 uint32_t index) {
    if (texture)
        textures[index] = texture;
    else
        textures.erase(index);
}
void RecordingOverlayEncoder::setFragmentSamplerState(const std::shared_ptr<platform::gpu::SamplerState>& sampler,
                                                      uint32_t index) {
    if (sampler)
        samplers[index] = sampler;
    else
        samplers.erase(index);
}

void RecordingOverlayEncoder::drawPrimitives(PrimitiveType type, uint32_t start, uint32_t count) {
    if (!pipeline) return;
    OverlayDraw draw;
    for (const auto& [index, texture] : textures)
        if (texture && texture->iosurface()) draw.isVolatile = true;

    Hasher h;
    h.value(reinterpret_cast<std::uintptr_t>(pipeline.get()));
    h.value(static_cast<int>(type));
    h.value(start);
    h.value(count);
    for (const auto& [index, block] : vertexBytes) {
        h.value(static_cast<std::uint64_t>(index));
        h.block(block);
    }
    for (const auto& [index, block] : fragmentBytes) {
        h.value(static_cast<std::uint64_t>(index) + 100);
        h.block(block);
    }
    for (const auto& [index, texture] : textures) {
        h.value(static_cast<std::uint64_t>(index) + 200);
        h.value(reinterpret_cast<std::uintptr_t>(texture.get()));
    }
    for (const auto& [index, sampler] : samplers) {
        h.value(static_cast<std::uint64_t>(index) + 300);
        h.value(reinterpret_cast<std::uintptr_t>(sampler.get()));
    }
    if (scissor) {
        h.value(scissor->x);
        h.value(scissor->y);
        h.value(scissor->width);
        h.value(scissor->height);
    }

    draw.pipeline = pipeline;
    draw.vertexBytes = vertexBytes;
    draw.fragmentBytes = fragmentBytes;
    draw.textures = textures;
    draw.samplers = samplers;
    draw.scissor = scissor;
    draw.type = type;
    draw.start = start;
    draw.count = count;
    draw.bounds = drawBounds(vertexBytes, start, count, perspectivePipelines.count(pipeline.get()) != 0, targetWidth,
                             targetHeight);
    draw.hash = h.result();
    draws.push_back(std::move(draw));
}

std::optional<OverlayRect> RecordingOverlayEncoder::drawBounds(const std::map<uint32_t, ByteBlock>& vertexBytes,
                                                               uint32_t start, uint32_t count, bool perspective,
                                                               double W, double H) {
    constexpr size_t kStride = 32;
    if (count == 0) return std::nullopt;
    auto vertices = vertexBytes.find(0);
    auto surface = vertexBytes.find(1);
    if (vertices == vertexBytes.end() || surface == vertexBytes.end()) return std::nullopt;
    if (surface->second.size() < 8) return std::nullopt;
    const double surfaceW = readFloat(surface->second, 0), surfaceH = readFloat(surface->second, 4);
    if (!(surfaceW > 0) || !(surfaceH > 0)) return std::nullopt;
    if (vertices->second.size() < (static_cast<size_t>(start) + count) * kStride) return std::nullopt;
    float m[16] = {};
    if (perspective) {
        auto matrix = vertexBytes.find(2);
        if (matrix == vertexBytes.end() || matrix->second.size() < 64) return std::nullopt;
        std::memcpy(m, matrix->second.data(), 64);
    }
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (uint32_t i = start; i < start + count; ++i) {
        double x = readFloat(vertices->second, size_t(i) * kStride);
        double y = readFloat(vertices->second, size_t(i) * kStride + 4);
        if (perspective) {
            double w = double(m[3]) * x + double(m[7]) * y + double(m[15]);
            if (!(w > 0.0001)) return std::nullopt;
            double px = (double(m[0]) * x + double(m[4]) * y + double(m[12])) / w;
            double py = (double(m[1]) * x + double(m[5]) * y + double(m[13])) / w;
            x = px;
            y = py;
        }
        if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    const double sx = W / surfaceW, sy = H / surfaceH;
    const double x0 = minX * sx - 2, y0 = minY * sy - 2;
    const double x1 = x0 + (maxX - minX) * sx + 4, y1 = y0 + (maxY - minY) * sy + 4;
    const double cx0 = std::max(x0, 0.0), cy0 = std::max(y0, 0.0);
    const double cx1 = std::min(x1, W), cy1 = std::min(y1, H);
    if (cx1 <= cx0 || cy1 <= cy0) return OverlayRect{0, 0, 0, 0};
    return OverlayRect{cx0, cy0, cx1 - cx0, cy1 - cy0};
}
