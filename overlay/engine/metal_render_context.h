#pragma once
// The GPU context of one native overlay renderer: the device, a command
// queue, the shader library compiled from the renderer's source, and two
// shared BGRA surfaces with a texture over each. The render surface is the
// frame's drawing target, larger than the logical layout by an integer
// factor (supersampling); the present surface holds the finished frame at
// output size and is what previews, the frame dump and the program read.
// Every field is fixed at creation, so any thread may read them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gpu/device.h"
#include "platform/result.h"
#include "platform/surface/surface.h"

class MetalRenderContext {
public:
    using DeviceProvider = std::function<platform::Result<std::shared_ptr<platform::gpu::Device>, std::string>()>;

    // A complete context, or nothing after one error line.
    static std::shared_ptr<MetalRenderContext> create(std::int64_t logicalWidth, std::int64_t logicalHeight,
                                                      std::int64_t renderScaleFactor, std::int64_t presentScale,
                                                      const std::string& shaderSource,
                                                      const DeviceProvider& deviceProvider = {});

    // The process's default device (made on first success).
    static platform::Result<std::shared_ptr<platform::gpu::Device>, std::string> systemDefaultDevice();

    struct SurfaceAndTexture {
        std::shared_ptr<platform::surface::Surface> surface;
        std::shared_ptr<platform::gpu::Texture> texture;
    };
    // One BGRA surface (rows of width × 4 bytes) with a texture over it.
    static std::optional<SurfaceAndTexture> makeSurface(std::int64_t width, std::int64_t height, std::uint32_t usage,
                                                        const std::string& label, platform::gpu::Device& device);

    // FC_OVERLAY_RENDER_SCALE as 1 or 2 (default 2); the rule on a value.
    static int resolveRenderScale();
    static int renderScaleFromText(const char* value);
    // The two process-wide scales, worked out once.
    static int overlayRenderScale();
    static double textRenderScale();

    std::shared_ptr<platform::gpu::Device> device;
    std::shared_ptr<platform::gpu::CommandQueue> commandQueue;
    std::shared_ptr<platform::gpu::Library> library;
    platform::gpu::PixelFormat pixelFormat = platform::gpu::PixelFormat::bgra8Unorm;
    std::int64_t renderScaleFactor = 1;
    std::int64_t logicalWidth = 0;
    std::int64_t logicalHeight = 0;
    std::int64_t renderWidth = 0;
    std::int64_t renderHeight = 0;
    std::shared_ptr<platform::surface::Surface> renderSurface;
    std::shared_ptr<platform::gpu::Texture> renderTexture;
    std::shared_ptr<platform::surface::Surface> presentSurface;
    std::shared_ptr<platform::gpu::Texture> presentTexture;
    // The present surface as readers of pixel buffers take it (the same
    // memory, no copy).
    std::shared_ptr<platform::surface::Surface> presentPixelBuffer;
    std::int64_t presentScale = 1;

    std::int64_t presentWidth() const { return logicalWidth * presentScale; }
    std::int64_t presentHeight() const { return logicalHeight * presentScale; }

private:
    MetalRenderContext() = default;
};
