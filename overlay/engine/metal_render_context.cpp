#include "overlay/engine/metal_render_context.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "core/services/log.h"
#include "selftests/shorts_sponsor_stream/small_machine.h"

namespace {

using platform::gpu::Device;

void logError(const std::string& message) { Log::write(Log::general, message, Log::Level::error); }

std::string times(std::int64_t w, std::int64_t h) { return std::to_string(w) + "\u00D7" + std::to_string(h); }

}  // namespace

platform::Result<std::shared_ptr<Device>, std::string> MetalRenderContext::systemDefaultDevice() {
    static std::mutex lock;
    static std::shared_ptr<Device> device;
    std::lock_guard guard(lock);
    if (device) return device;
    auto made = Device::create();
    if (!made) return platform::Err(made.error());
    device = *made;
    return device;
}

int MetalRenderContext::renderScaleFromText(const char* value) {
    if (!value || !*value) return 2;
    std::string_view text(value);
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size()) return 2;
    std::int64_t parsed = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return 2;
        if (parsed > (INT64_MAX - (c - '0')) / 10) return 2;  // overflow: not given
        parsed = parsed * 10 + (c - '0');
    }
    if (negative) parsed = -parsed;
    return (parsed == 1 || parsed == 2) ? static_cast<int>(parsed) : 2;
}

int MetalRenderContext::resolveRenderScale() { return renderScaleFromText(std::getenv("FC_OVERLAY_RENDER_SCALE")); }

int MetalRenderContext::overlayRenderScale() {
    static const int scale = resolveRenderScale();
    return scale;
}

double MetalRenderContext::textRenderScale() {
    static const double scale = selftests::isSmallMac() ? 4.0 : 8.0;
    return scale;
}

std::optional<MetalRenderContext::SurfaceAndTexture> MetalRenderContext::makeSurface(std::int64_t width,
                                                                                     std::int64_t height,
                                                                                     std::uint32_t usage,
                                                                                     const std::string& label,
                                                                                     Device& device) {
    std::shared_ptr<platform::surface::Surface> surface;
    if (width > 0 && height > 0 && width <= platform::surface::Surface::maxDimension &&
        height <= platform::surface::Surface::maxDimension) {
        auto made = platform::surface::Surface::create(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                       platform::surface::PixelFormat::bgra);
        if (made) surface = *made;
    }
    if (!surface) {
        logError("[NativeOverlay/Metal] IOSurfaceCreate failed for " + label + " " + times(width, height) + " BGRA");
        return std::nullopt;
    }
    platform::gpu::TextureDescriptor descriptor;
    descriptor.pixelFormat = platform::gpu::PixelFormat::bgra8Unorm;
    descriptor.width = static_cast<uint32_t>(width);
    descriptor.height = static_cast<uint32_t>(height);
    descriptor.mipmapLevelCount = 1;
    descriptor.usage = usage;
    descriptor.label = label;
    auto texture = device.makeTexture(descriptor, surface, 0);
    if (!texture) {
        logError("[NativeOverlay/Metal] makeTexture(descriptor:iosurface:plane:) returned nil for " + label);
        return std::nullopt;
    }
    return SurfaceAndTexture{surface, *texture};
}

std::shared_ptr<MetalRenderContext> MetalRenderContext::create(std::int64_t logicalWidth, std::int64_t logicalHeight,
                                                               std::int64_t renderScaleFactor,
                                                               std::int64_t presentScale,
                                                               const std::string& shaderSource,
                                                               const DeviceProvider& deviceProvider) {
    std::shared_ptr<MetalRenderContext> context(new MetalRenderContext());
    context->logicalWidth = logicalWidth;
    context->logicalHeight = logicalHeight;
    context->renderScaleFactor = renderScaleFactor;
    context->renderWidth = logicalWidth * renderScaleFactor;
    context->renderHeight = logicalHeight * renderScaleFactor;
    context->presentScale = presentScale < 1 ? 1 : presentScale;

    auto device = deviceProvider ? deviceProvider() : systemDefaultDevice();
    if (!device || !*device) {
        logError(
            "[NativeOverlay/Metal] MTLCreateSystemDefaultDevice() returned nil — Metal unavailable on this Mac "
            "(extremely unusual on Apple Silicon)");
        if (!device) Log::write(Log::general, "[NativeOverlay/Metal] GL device: " + device.error(), Log::Level::info);
        return nullptr;
    }
    auto queue = (*device)->makeCommandQueue();
    if (!queue) {
        logError("[NativeOverlay/Metal] device.makeCommandQueue() returned nil");
        return nullptr;
    }
    auto library = (*device)->makeLibrary(shaderSource);
    if (!library) {
        logError("[NativeOverlay/Metal] device.makeLibrary(source:) threw: " + library.error());
        return nullptr;
    }
    const std::string renderLabel = "NativeOverlay.RenderSurface(" + std::to_string(context->renderWidth) + "x" +
                                    std::to_string(context->renderHeight) + ")";
    auto render = makeSurface(context->renderWidth, context->renderHeight,
                              platform::gpu::textureUsageShaderRead | platform::gpu::textureUsageRenderTarget,
                              renderLabel, **device);
    if (!render) return nullptr;
    const std::int64_t presentWidth = context->presentWidth(), presentHeight = context->presentHeight();
    const std::string presentLabel =
        "NativeOverlay.PresentSurface(" + std::to_string(presentWidth) + "x" + std::to_string(presentHeight) + ")";
    auto present = makeSurface(presentWidth, presentHeight,
                               platform::gpu::textureUsageShaderRead | platform::gpu::textureUsageShaderWrite |
                                   platform::gpu::textureUsageRenderTarget,
                               presentLabel, **device);
    if (!present) return nullptr;

    context->device = *device;
    context->commandQueue = queue;
    context->library = *library;
    context->renderSurface = render->surface;
    context->renderTexture = render->texture;
    context->presentSurface = present->surface;
    context->presentTexture = present->texture;
    context->presentPixelBuffer = present->surface;
    Log::write(Log::general,
               "[NativeOverlay/Metal] context ready — render " + times(context->renderWidth, context->renderHeight) +
                   ", present " + times(presentWidth, presentHeight) +
                   " BGRA, renderIOSurfaceID=" + std::to_string(context->renderSurface->id()) +
                   ", presentIOSurfaceID=" + std::to_string(context->presentSurface->id()) +
                   ", device=" + context->device->name(),
               Log::Level::default_);
    return context;
}
