// Program-size frames: the one buffer pool, the black frame for the shorts
// recorder, overlay images turned into frames, the CPU composite (the
// safety net when no GPU composite is available) and the safety-net encode.
#include <algorithm>
#include <cstring>

#include "platform/surface/surface.h"
#include "platform/surface/surface_pool.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/compositor/compositor_draw.h"
#include "video/compositor/video_compositor.h"
#include "video/compositor/video_pipeline_log.h"

using platform::surface::PixelFormat;
using platform::surface::Surface;
using platform::surface::SurfacePool;

namespace {

constexpr std::size_t kPoolThreshold = 16;

compositor_draw::Target targetOf(std::uint8_t* data, const Surface& s) {
    return {data, static_cast<int>(s.width()), static_cast<int>(s.height()), s.plane(0).bytesPerRow};
}

compositor_draw::Picture pictureOf(const platform::image::BgraImage& image) {
    return {image.pixels.data(), image.width, image.height, image.stride()};
}

}  // namespace

void VideoCompositor::createBufferPool(int width, int height) {
    compositeBufferPool_.reset();
    SurfacePool::Options options;
    options.width = static_cast<std::uint32_t>(width);
    options.height = static_cast<std::uint32_t>(height);
    options.format = PixelFormat::bgra;
    options.minimumCount = 0;  // made on demand; the threshold caps them at 16
    auto pool = SurfacePool::create(options);
    if (!pool) {
        video::pipelineSystemLog(" Failed to create buffer pool: " + pool.error(), video::PipelineLogLevel::error);
        return;
    }
    compositeBufferPool_ = std::move(*pool);
    poolWidth_ = width;
    poolHeight_ = height;
    video::pipelineSystemLog(" Compositor buffer pool created: " + std::to_string(width) + "x" + std::to_string(height));
}

PixelBufferRef VideoCompositor::makePoolBuffer(int width, int height) {
    std::lock_guard guard(poolLock_);
    if (!compositeBufferPool_ || poolWidth_ != width || poolHeight_ != height) createBufferPool(width, height);
    if (!compositeBufferPool_) return nullptr;
    auto buffer = compositeBufferPool_->take(kPoolThreshold);
    if (buffer) return std::move(*buffer);
    const int status = buffer.error() == SurfacePool::TakeError::overThreshold ? -6689 : -6662;
    if (video::shouldLogThrottled("pool_exhausted", 5))
        video::pipelineLog(video::PipelineStage::comp,
                           "CVPixelBufferPool exhausted (status " + std::to_string(status) + ") — frame skipped",
                           video::PipelineLogLevel::warning);
    return nullptr;
}

PixelBufferRef VideoCompositor::blackBufferForShorts() {
    if (cachedBlackBufferForShorts_) return cachedBlackBufferForShorts_;
    const auto size = programResolution();
    auto made = Surface::create(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height),
                                PixelFormat::bgra);
    if (!made) return nullptr;  // a new surface is all zeros: transparent black
    cachedBlackBufferForShorts_ = std::move(*made);
    return cachedBlackBufferForShorts_;
}

PixelBufferRef VideoCompositor::pixelBufferFromOverlay(const OverlayImageRef& image) {
    if (!image || image->empty()) return nullptr;
    const auto size = programResolution();
    auto frame = makePoolBuffer(size.width, size.height);
    if (!frame) return nullptr;
    std::uint8_t* data = frame->beginWrite();
    const auto target = targetOf(data, *frame);
    compositor_draw::fill(target, 0, 0, 0, 255);
    compositor_draw::draw(target, pictureOf(*image), 0, 0, size.width, size.height, compositor_draw::Mode::sourceOver);
    frame->endWrite();
    return frame;
}

PixelBufferRef VideoCompositor::compositeOnCPU(const PixelBufferRef& source, const OverlayImageRef& overlay) {
    const auto size = programResolution();
    auto frame = makePoolBuffer(size.width, size.height);
    if (!frame) return nullptr;
    std::uint8_t* data = frame->beginWrite();
    const auto target = targetOf(data, *frame);
    // A source is drawn over the whole frame; without one the frame is
    // cleared, so it never shows an old picture.
    if (!source || source->pixelFormat() != PixelFormat::bgra) compositor_draw::fill(target, 0, 0, 0, 255);
    if (source && source->pixelFormat() == PixelFormat::bgra) {
        const auto view = source->front();
        compositor_draw::Picture picture{source->planeData(view, 0), static_cast<int>(source->width()),
                                         static_cast<int>(source->height()), source->plane(0).bytesPerRow};
        compositor_draw::draw(target, picture, 0, 0, size.width, size.height, compositor_draw::Mode::copy);
    }
    if (overlay && !overlay->empty())
        compositor_draw::draw(target, pictureOf(*overlay), 0, 0, size.width, size.height,
                              compositor_draw::Mode::sourceOver);
    frame->endWrite();
    return frame;
}

void VideoCompositor::safetyNetEncode(bool encodedThisTick, const PixelBufferRef& lastGood,
                                      const std::shared_ptr<video::H264CompositorEncoder>& encoder,
                                      video::MediaTime pts) {
    if (!lastGood || encodedThisTick || !encoder) return;
    submitEncode(encoder, lastGood, pts);
    if (encodeObserver_) encodeObserver_(lastGood, pts);
    safetyNetEncodeCount_ += 1;  // printed by the composite line, so it shows
    {
        std::lock_guard guard(tickStatsLock_);
        tickStats_.safetyNetEncodes += 1;
    }
    if (video::shouldLogThrottled("safety_net_encode", 5))
        video::pipelineLog(video::PipelineStage::comp, "⚠️ Safety-net encode: filled PTS gap with last good frame",
                           video::PipelineLogLevel::warning);
}

bool VideoCompositor::isEncoderClientConnected() const {
    if (video::isPipelineClientConnected()) return true;
    // The encoder keeps its own client; ask it too until it reports the flag.
    auto encoder = h264Encoder();
    return encoder && encoder->snapshot().hasClient;
}

OverlayImageRef VideoCompositor::blendOverlays(const OverlayImageRef& from, const OverlayImageRef& to,
                                               double progress) {
    if (!to || to->empty()) return nullptr;
    auto image = std::make_shared<platform::image::BgraImage>();
    image->width = to->width;
    image->height = to->height;
    image->pixels.assign(image->stride() * static_cast<std::size_t>(image->height), 0);
    compositor_draw::Target target{image->pixels.data(), image->width, image->height, image->stride()};
    const float p = static_cast<float>(std::clamp(progress, 0.0, 1.0));
    if (from && !from->empty())
        compositor_draw::draw(target, pictureOf(*from), 0, 0, image->width, image->height,
                              compositor_draw::Mode::sourceOver, 1.0f - p);
    compositor_draw::draw(target, pictureOf(*to), 0, 0, image->width, image->height, compositor_draw::Mode::sourceOver,
                          p);
    return image;
}

OverlayImageRef VideoCompositor::imageFromPixelBuffer(const PixelBufferRef& buffer) {
    if (!buffer || buffer->pixelFormat() != PixelFormat::bgra) return nullptr;
    auto image = std::make_shared<platform::image::BgraImage>();
    image->width = static_cast<int>(buffer->width());
    image->height = static_cast<int>(buffer->height());
    std::vector<std::uint8_t> whole(buffer->frameBytes());
    buffer->copyFrame(whole.data());
    const std::size_t rowBytes = image->stride();
    const std::size_t stride = buffer->plane(0).bytesPerRow;
    if (stride == rowBytes) {
        image->pixels = std::move(whole);
        image->pixels.resize(rowBytes * static_cast<std::size_t>(image->height));
    } else {
        image->pixels.resize(rowBytes * static_cast<std::size_t>(image->height));
        for (int y = 0; y < image->height; ++y)
            std::memcpy(image->row(y), whole.data() + static_cast<std::size_t>(y) * stride, rowBytes);
    }
    return image;
}

OverlayImageRef VideoCompositor::renderBroadcastScreenDirect(const OverlayImageRef& source) {
    const auto size = programResolution();
    auto image = std::make_shared<platform::image::BgraImage>();
    image->width = size.width;
    image->height = size.height;
    image->pixels.resize(image->stride() * static_cast<std::size_t>(size.height));
    compositor_draw::Target target{image->pixels.data(), size.width, size.height, image->stride()};
    compositor_draw::fill(target, 0, 0, 0, 255);
    if (source && !source->empty()) {
        const double s = std::min(static_cast<double>(size.width) / source->width,
                                  static_cast<double>(size.height) / source->height);
        const int w = static_cast<int>(source->width * s), h = static_cast<int>(source->height * s);
        compositor_draw::draw(target, pictureOf(*source), (size.width - w) / 2, (size.height - h) / 2, w, h,
                              compositor_draw::Mode::sourceOver);
    }
    // The channel logo joins with the brand model's logo manager.
    return image;
}

PixelBufferRef VideoCompositor::overlayFramePixelBuffer() {
    OverlayImageRef image;
    {
        std::lock_guard state(stateLock_);
        std::lock_guard refs(crossThreadRefLock_);
        image = cachedOverlayImageAtomic_;
    }
    if (!image) return nullptr;
    return pixelBufferFromOverlay(image);
}
