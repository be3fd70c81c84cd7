#pragma once
// Small value types of the GPU layer, named after the Metal concepts the
// overlay code is written against. Coordinates are Metal's: origin at the
// top left, y down, for fragment positions, scissors, texture coordinates
// and the rows of every read-back.
#include <cstdint>
#include <string>

namespace platform::gpu {

// Metal's numeric values, so logs and comparisons read the same.
enum class PixelFormat : uint32_t {
    invalid = 0,
    r8Unorm = 10,
    rg8Unorm = 30,
    rgba8Unorm = 70,
    bgra8Unorm = 80,
    rgba16Float = 115,
};
uint32_t bytesPerPixel(PixelFormat format);

enum TextureUsage : uint32_t {
    textureUsageShaderRead = 1,
    textureUsageShaderWrite = 2,
    textureUsageRenderTarget = 4,
};

struct TextureDescriptor {
    PixelFormat pixelFormat = PixelFormat::bgra8Unorm;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipmapLevelCount = 1;
    uint32_t usage = textureUsageShaderRead;
    std::string label;
};
// The number of levels of a full mip chain for a size.
uint32_t fullMipLevelCount(uint32_t width, uint32_t height);

enum class SamplerMinMagFilter { nearest, linear };
enum class SamplerMipFilter { notMipmapped, nearest, linear };
enum class SamplerAddressMode { clampToEdge, repeat, mirrorRepeat, clampToZero };

struct SamplerDescriptor {
    SamplerMinMagFilter minFilter = SamplerMinMagFilter::nearest;
    SamplerMinMagFilter magFilter = SamplerMinMagFilter::nearest;
    SamplerMipFilter mipFilter = SamplerMipFilter::notMipmapped;
    SamplerAddressMode sAddressMode = SamplerAddressMode::clampToEdge;
    SamplerAddressMode tAddressMode = SamplerAddressMode::clampToEdge;
    uint32_t maxAnisotropy = 1;
    std::string label;
};

enum class PrimitiveType { point = 0, line = 1, lineStrip = 2, triangle = 3, triangleStrip = 4 };

enum class LoadAction { dontCare, load, clear };
enum class StoreAction { dontCare, store };

struct ClearColor {
    double red = 0, green = 0, blue = 0, alpha = 0;
};

// Whole pixels, top-left origin.
struct ScissorRect {
    int64_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ScissorRect&, const ScissorRect&) = default;
};

struct Origin {
    uint32_t x = 0, y = 0;
};
struct Size {
    uint32_t width = 0, height = 0, depth = 1;
};
struct Region {
    Origin origin;
    Size size;
};

enum class BlendFactor { zero, one, sourceAlpha, oneMinusSourceAlpha, destinationAlpha, oneMinusDestinationAlpha,
                         sourceColor, oneMinusSourceColor };
enum class BlendOperation { add, subtract, reverseSubtract, min, max };

enum class VertexFormat { float1, float2, float3, float4 };

enum class ShaderStage { vertex, fragment, compute };

enum class CommandBufferStatus { notEnqueued, committed, completed, error };

}  // namespace platform::gpu
