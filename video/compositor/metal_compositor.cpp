#include "video/compositor/metal_compositor.h"

#include <chrono>
#include <cmath>

#include "core/services/log.h"
#include "overlay/animator/room_light_probe.h"
#include "overlay/animator/supernova_fx.h"
#include "overlay/engine/metal_render_context.h"
#include "overlay/moments/glass_frost_board.h"
#include "platform/dispatch/clock.h"
#include "platform/surface/surface.h"
#include "platform/surface/surface_pool.h"
#include "selftests/overlay_snapshot/overlay_clock_pin.h"
#include "video/compositor/compositor_shader_library.h"
#include "video/compositor/metal_compositor_blur.h"
#include "video/compositor/metal_compositor_pool.h"

namespace video {

using namespace platform::gpu;

namespace {

struct PoolTable {
    std::size_t minimumCount;
    std::size_t allocationThreshold;
};
constexpr PoolTable kOutputPool{16, 16};
constexpr PoolTable kDissolvePool{8, 8};
constexpr PoolTable kBlurPool{8, 8};
constexpr double kPoolMaximumAge = 0.5;
// Metal's status number of a command buffer that failed.
constexpr int kStatusError = 5;

std::mutex gpuTimeLock;  // guards gpuTime
MetalCompositor::GPUTime gpuTime;

double steadySeconds() {
    return std::chrono::duration<double>(platform::dispatch::now().time_since_epoch()).count();
}

const char* kFragments[] = {kCompositeFragment,   kVideoLegFragment,      kCrossfadeFragment,     kStandaloneFragment,
                            kVideoDissolveFragment, kCompositePlainFragment, kCompositeExactFragment,
                            kPlanarYUVFragment};
// NV12 frames handed out at once (the encoder holds one or two).
constexpr std::size_t kPlanarPoolThreshold = 8;

// No supernova, frost, lights or grade: the plain over gives the same pixels.
bool isPlain(const NovaFX& nova, const GlassFrost& frost, const CamGrade& grade) {
    return !(nova.active > 0.5f) && !(frost.params.x > 0.003f) && !(frost.params2.x > 0.5f) &&
           !(frost.params2.y > 0.5f) && !(grade.enabled >= 0.5f);
}

}  // namespace

MetalCompositor* MetalCompositor::shared() {
    static std::unique_ptr<MetalCompositor> instance = create(Options{});
    return instance.get();
}

std::unique_ptr<MetalCompositor> MetalCompositor::create(const Options& options) {
    std::unique_ptr<MetalCompositor> compositor(new MetalCompositor(options));
    if (!compositor->build(options)) return nullptr;
    return compositor;
}

MetalCompositor::MetalCompositor(const Options& options)
    : clock_(options.clock ? options.clock : steadySeconds),
      overlayClock_(options.overlayClock ? options.overlayClock : selftests::overlayClockNow) {}

MetalCompositor::~MetalCompositor() = default;

bool MetalCompositor::build(const Options& options) {
    auto device = options.device ? options.device() : MetalRenderContext::systemDefaultDevice();
    if (!device || !*device) return false;
    device_ = *device;
    commandQueue_ = device_->makeCommandQueue();
    if (!commandQueue_) return false;
    commandQueue_->label = "MetalCompositor";

    std::string source = options.shaderSource.empty() ? std::string(compositorShaderSource()) : options.shaderSource;
    auto library = device_->makeLibrary(source);
    if (!library || !(*library)->hasFunction(kFullscreenVertex)) {
        Log::write(Log::general, "[MetalComp] ⚠️ Shader compilation failed", Log::Level::error);
        return false;
    }
    auto vertex = (*library)->makeFunction(kFullscreenVertex);
    for (const char* name : kFragments) {
        auto fragment = (*library)->makeFunction(name);
        if (!fragment) continue;
        RenderPipelineDescriptor descriptor;
        descriptor.label = name;
        descriptor.vertexFunction = vertex;
        descriptor.fragmentFunction = fragment;
        descriptor.colorAttachment.pixelFormat = std::string(name) == kVideoLegFragment    ? PixelFormat::rgba16Float
                                                 : std::string(name) == kPlanarYUVFragment ? PixelFormat::rgba8Unorm
                                                                                           : PixelFormat::bgra8Unorm;
        if (auto made = device_->makeRenderPipelineState(descriptor)) pipelines_[name] = *made;
    }
    if (!pipelines_.count(kCompositeFragment)) return false;
    Log::write(Log::general, "[MetalComp] ✅ GPU compositor ready (" + device_->name() + ")", Log::Level::default_);
    return true;
}

std::shared_ptr<RenderPipelineState> MetalCompositor::pipeline(const std::string& fragment) {
    std::lock_guard guard(pipelinesLock_);
    auto found = pipelines_.find(fragment);
    return found == pipelines_.end() ? nullptr : found->second;
}

bool MetalCompositor::hasPipeline(const std::string& fragment) const {
    std::lock_guard guard(const_cast<std::mutex&>(pipelinesLock_));
    return pipelines_.count(fragment) != 0;
}

void MetalCompositor::dropPipelineForTesting(const std::string& fragment) {
    std::lock_guard guard(pipelinesLock_);
    pipelines_.erase(fragment);
}

std::set<std::int64_t> MetalCompositor::blurKernelSigmas() const {
    std::lock_guard guard(stateLock_);
    std::set<std::int64_t> sigmas;
    for (const auto& [key, kernel] : blurKernels_) sigmas.insert(key);
    return sigmas;
}

std::int64_t MetalCompositor::blurKernelKey(float sigma) {
    auto key = std::int64_t(std::llround(double(sigma)));
    return key < 1 ? 1 : key;
}

MetalCompositor::GPUTime MetalCompositor::takeCompositorGPUTime() {
    std::lock_guard guard(gpuTimeLock);
    GPUTime taken = gpuTime;
    gpuTime = {};
    return taken;
}

// ---- Textures -----------------------------------------------------------------

MetalCompositor::TexturePtr MetalCompositor::wrap(const PixelBuffer& buffer) {
    if (!buffer || buffer->pixelFormat() != platform::surface::PixelFormat::bgra) return nullptr;
    // A frame drawn by this GPU (a dissolve or a blur feeding the composite)
    // may still sit in its pool texture; a texture is filled from the
    // surface's memory, so the pending frame is brought in first.
    if (buffer->hasPending()) (void)buffer->front();
    std::lock_guard guard(wrappedLock_);
    for (auto it = wrapped_.begin(); it != wrapped_.end(); ++it)
        if ((*it)->iosurface() == buffer) {
            // Filled again from the surface when its seed moved.
            auto texture = *it;
            wrapped_.erase(it);
            wrapped_.push_back(texture);
            return texture;
        }
    TextureDescriptor descriptor;
    descriptor.pixelFormat = PixelFormat::bgra8Unorm;
    descriptor.width = buffer->width();
    descriptor.height = buffer->height();
    descriptor.usage = textureUsageShaderRead | textureUsageRenderTarget;
    descriptor.label = "MetalComp.wrap";
    auto texture = device_->makeTexture(descriptor, buffer, 0);
    if (!texture) return nullptr;
    // The overlay's surface, the camera frame and one more (a dissolve's
    // other side); each kept texture holds its surface.
    constexpr std::size_t kKept = 3;
    if (wrapped_.size() >= kKept) wrapped_.erase(wrapped_.begin());
    wrapped_.push_back(*texture);
    return *texture;
}

MetalCompositor::TexturePtr MetalCompositor::upload(const platform::image::BgraImage& image) const {
    if (image.empty() || image.pixels.size() < image.stride() * std::size_t(image.height)) return nullptr;
    TextureDescriptor descriptor;
    descriptor.pixelFormat = PixelFormat::bgra8Unorm;
    descriptor.width = std::uint32_t(image.width);
    descriptor.height = std::uint32_t(image.height);
    descriptor.label = "MetalComp.overlayImage";
    auto texture = device_->makeTexture(descriptor);
    if (!texture) return nullptr;
    (*texture)->replaceRegion({{0, 0}, {descriptor.width, descriptor.height, 1}}, 0, image.pixels.data(),
                              image.stride());
    return *texture;
}

MetalCompositor::TexturePtr MetalCompositor::clearTexture() {
    std::lock_guard guard(stateLock_);
    if (cachedClearTexture_) return cachedClearTexture_;
    TextureDescriptor descriptor;
    descriptor.width = 1;
    descriptor.height = 1;
    descriptor.label = "MetalComp.clear";
    auto texture = device_->makeTexture(descriptor);
    if (!texture) return nullptr;
    const std::uint8_t clear[4] = {0, 0, 0, 0};
    (*texture)->replaceRegion({{0, 0}, {1, 1, 1}}, 0, clear, 4);
    cachedClearTexture_ = *texture;
    return cachedClearTexture_;
}

std::optional<MetalCompositor::Output> MetalCompositor::takeFrom(std::shared_ptr<CompositorFramePool>& pool,
                                                                 std::mutex& lock, std::int64_t width,
                                                                 std::int64_t height, std::size_t minimum,
                                                                 std::size_t threshold) {
    if (width <= 0 || height <= 0 || width > platform::surface::Surface::maxDimension ||
        height > platform::surface::Surface::maxDimension)
        return std::nullopt;
    std::optional<CompositorFramePool::Lease> lease;
    {
        std::lock_guard guard(lock);
        if (!pool || pool->width() != std::uint32_t(width) || pool->height() != std::uint32_t(height)) {
            pool.reset();
            pool = CompositorFramePool::create(std::uint32_t(width), std::uint32_t(height),
                                               {minimum, kPoolMaximumAge, threshold}, clock_);
            if (!pool) return std::nullopt;
        }
        lease = pool->take();
    }
    if (!lease) return std::nullopt;
    // The slot is this caller's alone while it is out: its texture is made once.
    if (!lease->slot->texture) {
        TextureDescriptor descriptor;
        descriptor.width = std::uint32_t(width);
        descriptor.height = std::uint32_t(height);
        descriptor.usage = textureUsageShaderRead | textureUsageRenderTarget;
        descriptor.label = "MetalComp.output";
        auto texture = device_->makeTexture(descriptor, lease->slot->surface, 0);
        if (!texture) return std::nullopt;
        lease->slot->texture = *texture;
        std::lock_guard guard(outputTexturesLock_);
        std::erase_if(outputTextures_, [](const auto& entry) { return entry.second.expired(); });
        outputTextures_[lease->slot->surface.get()] = *texture;
    }
    return Output{lease->frame, lease->slot->texture};
}

PixelBuffer MetalCompositor::makeOutputBuffer(std::int64_t width, std::int64_t height) {
    auto output = takeFrom(outputPool_, poolLock_, width, height, kOutputPool.minimumCount,
                           kOutputPool.allocationThreshold);
    return output ? output->frame : nullptr;
}

PixelBuffer MetalCompositor::planarFrame(const PixelBuffer& frame) {
    if (!frame) return nullptr;
    const std::uint32_t width = frame->width(), height = frame->height();
    if (width % 8 || height % 4) return nullptr;
    auto planarPipeline = pipeline(kPlanarYUVFragment);
    if (!planarPipeline) return nullptr;
    TexturePtr source;
    {
        std::lock_guard guard(outputTexturesLock_);
        auto found = outputTextures_.find(frame.get());
        if (found != outputTextures_.end()) source = found->second.lock();
    }
    // A live texture holds its surface, so its address names this frame.
    if (!source || source->iosurface() != frame) return nullptr;
    std::lock_guard guard(planarLock_);
    if (!planarTarget_ || planarTarget_->width() != width / 4 || planarTarget_->height() != height * 3 / 2) {
        TextureDescriptor descriptor;
        descriptor.pixelFormat = PixelFormat::rgba8Unorm;
        descriptor.width = width / 4;
        descriptor.height = height * 3 / 2;
        descriptor.usage = textureUsageShaderRead | textureUsageRenderTarget;
        descriptor.label = "MetalComp.planar";
        auto texture = device_->makeTexture(descriptor);
        planarTarget_ = texture ? *texture : nullptr;
        planarPool_.reset();
        if (!planarTarget_) return nullptr;
    }
    if (!planarPool_) {
        platform::surface::SurfacePool::Options options;
        options.width = width;
        options.height = height;
        options.format = platform::surface::PixelFormat::nv12;
        auto pool = platform::surface::SurfacePool::create(options);
        if (!pool) return nullptr;
        planarPool_ = std::move(*pool);
    }
    auto planar = planarPool_->take(kPlanarPoolThreshold);
    if (!planar) return nullptr;
    auto& out = *planar;
    // NV12 rows are unpadded: Y, then CbCr, one after the other, as the
    // packed target's rows are.
    if (out->plane(0).bytesPerRow != width || out->plane(1).bytesPerRow != width ||
        out->plane(1).offset != std::uint64_t(width) * height)
        return nullptr;
    if (!runPass(planarPipeline, planarTarget_, {source}, {})) return nullptr;
    std::uint8_t* bytes = out->beginWrite();
    planarTarget_->getBytes(bytes, width, {{0, 0}, {width / 4, height * 3 / 2, 1}});
    out->endWrite();
    return out;
}

// ---- Passes -------------------------------------------------------------------

bool MetalCompositor::runPass(const std::shared_ptr<RenderPipelineState>& pipeline, const TexturePtr& target,
                              std::initializer_list<TexturePtr> textures, std::initializer_list<Bytes> bytes) {
    RenderPassDescriptor pass;
    pass.colorAttachment.texture = target;
    pass.colorAttachment.loadAction = LoadAction::clear;
    pass.colorAttachment.clearColor = {0, 0, 0, 1};
    pass.colorAttachment.storeAction = StoreAction::store;
    auto commandBuffer = commandQueue_->makeCommandBuffer();
    if (!commandBuffer) return false;
    auto encoder = commandBuffer->makeRenderCommandEncoder(pass);
    if (!encoder) return false;
    encoder->setRenderPipelineState(pipeline);
    std::uint32_t index = 0;
    for (const auto& texture : textures) encoder->setFragmentTexture(texture, index++);
    for (const auto& block : bytes) encoder->setFragmentBytes(block.data, block.length, block.index);
    encoder->drawPrimitives(PrimitiveType::triangleStrip, 0, 4);
    encoder->endEncoding();
    commandBuffer->commit();
    return finish(commandBuffer);
}

// The GL layer keeps no GPU timestamps: the wait for completion stands in.
bool MetalCompositor::finish(const std::shared_ptr<CommandBuffer>& commandBuffer) {
    auto wallStart = std::chrono::steady_clock::now();
    commandBuffer->waitUntilCompleted();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (seconds > 0 && seconds < 1) {
        std::lock_guard guard(gpuTimeLock);
        gpuTime.seconds += seconds;
        gpuTime.passes += 1;
    }
    if (commandBuffer->status() == CommandBufferStatus::completed) return true;
    std::string error = commandBuffer->errorText();
    noteFailure(kStatusError, error.empty() ? "nil" : error);
    return false;
}

void MetalCompositor::noteFailure(int status, const std::string& error) {
    std::int64_t count = 0;
    {
        std::lock_guard guard(stateLock_);
        gpuErrorCount_ += 1;
        double now = clock_();
        if (now - lastGPUErrorLogTime_ < 5.0) return;
        count = gpuErrorCount_;
        gpuErrorCount_ = 0;
        lastGPUErrorLogTime_ = now;
    }
    Log::write(Log::general,
               "[MetalComp] ⚠️ GPU render failed (status: " + std::to_string(status) + ", error: " + error + ") — " +
                   std::to_string(count) + " failures, falling back to CGContext",
               Log::Level::warning);
}

NovaFX MetalCompositor::supernovaBlock(double now) const {
    auto start = overlay::animator::supernovaStartTime();
    if (!start) return NovaFX::inactive();
    double t = now - *start - 1.85;
    if (t < -1.85 || t >= 2.4) return NovaFX::inactive();
    return overlay::animator::supernovaParameters(float(t));
}

bool MetalCompositor::composesPlainOver(const CamGrade& grade) const {
    const double now = overlayClock_();
    const GlassFrost frost = overlay::moments::GlassFrostBoard::shared().current(now);
    // Any room light at all makes the composite probe the camera.
    return isPlain(supernovaBlock(now), frost, grade) && !(frost.params2.y > 0);
}

// ---- Video leg ----------------------------------------------------------------

std::optional<MetalCompositor::VideoLeg> MetalCompositor::renderVideoLeg(const TexturePtr& camera,
                                                                         const CamGrade& grade, std::int64_t width,
                                                                         std::int64_t height) {
    auto legPipeline = pipeline(kVideoLegFragment);
    if (!(grade.enabled > 0.5f) || !legPipeline || !camera || width <= 0 || height <= 0) return std::nullopt;
    std::lock_guard guard(videoLegLock_);
    if (historyInvalidated_.exchange(false)) videoLegHistoryValid_ = false;
    if (videoLegWidth_ != width || videoLegHeight_ != height || !videoLegCurrent_ || !videoLegHistory_) {
        TextureDescriptor descriptor;
        descriptor.pixelFormat = PixelFormat::rgba16Float;
        descriptor.width = std::uint32_t(width);
        descriptor.height = std::uint32_t(height);
        descriptor.usage = textureUsageShaderRead | textureUsageRenderTarget;
        descriptor.label = "MetalComp.videoLeg";
        auto current = device_->makeTexture(descriptor);
        auto history = device_->makeTexture(descriptor);
        videoLegCurrent_ = current ? *current : nullptr;
        videoLegHistory_ = history ? *history : nullptr;
        videoLegWidth_ = width;
        videoLegHeight_ = height;
        videoLegHistoryValid_ = false;
        if (!videoLegCurrent_ || !videoLegHistory_) return std::nullopt;
    }
    float flag = 0;
    if (grade.zoom == videoLegHistoryKey_[0] && grade.cropCX == videoLegHistoryKey_[1] &&
        grade.cropCY == videoLegHistoryKey_[2]) {
        flag = videoLegHistoryValid_ ? 1.0f : 0.0f;
    } else {
        videoLegHistoryValid_ = false;
        videoLegHistoryKey_[0] = grade.zoom;
        videoLegHistoryKey_[1] = grade.cropCX;
        videoLegHistoryKey_[2] = grade.cropCY;
    }
    lastHistoryFlag_ = flag;
    if (!runPass(legPipeline, videoLegCurrent_, {camera, videoLegHistory_},
                 {{&grade, sizeof grade, 1}, {&flag, sizeof flag, 2}}))
        return std::nullopt;
    std::swap(videoLegHistory_, videoLegCurrent_);
    videoLegHistoryValid_ = true;
    CamGrade passThrough = CamGrade::neutral();
    passThrough.srcW = passThrough.dstW = float(width);
    passThrough.srcH = passThrough.dstH = float(height);
    return VideoLeg{videoLegHistory_, passThrough};
}

// ---- Composites ---------------------------------------------------------------

PixelBuffer MetalCompositor::compositeTextures(const TexturePtr& video, const PixelBuffer& camera,
                                               const TexturePtr& overlay, bool intro, CamGrade grade,
                                               std::int64_t width, std::int64_t height, bool withFrost) {
    auto compositePipeline = pipeline(kCompositeFragment);
    if (!compositePipeline || !video || !overlay) return nullptr;
    auto output = takeFrom(outputPool_, poolLock_, width, height, kOutputPool.minimumCount,
                           kOutputPool.allocationThreshold);
    if (!output) return nullptr;
    float introFlag = intro ? 1.0f : 0.0f;
    grade.srcW = float(video->width());
    grade.srcH = float(video->height());
    grade.dstW = float(width);
    grade.dstH = float(height);
    double now = overlayClock_();
    NovaFX nova = supernovaBlock(now);
    GlassFrost frost;
    if (withFrost) {
        frost = overlay::moments::GlassFrostBoard::shared().current(now);
        if (frost.params2.y > 0) overlay::animator::RoomLightProbe::shared().probe(camera, now);
    }
    // The leg when the grade asks for it; otherwise the full grade runs
    // inside the composite (without temporal denoise).
    TexturePtr source = video;
    CamGrade sourceGrade = grade;
    if (auto leg = renderVideoLeg(video, grade, width, height)) {
        source = leg->texture;
        sourceGrade = leg->grade;
    }
    if (isPlain(nova, frost, sourceGrade)) {
        const bool exact = source->width() == width && source->height() == height && overlay->width() == width &&
                           overlay->height() == height;
        if (auto plain = pipeline(exact ? kCompositeExactFragment : kCompositePlainFragment)) compositePipeline = plain;
    }
    if (!runPass(compositePipeline, output->texture, {source, overlay},
                 {{&introFlag, sizeof introFlag, 0},
                  {&sourceGrade, sizeof sourceGrade, 1},
                  {&nova, sizeof nova, 2},
                  {&frost, sizeof frost, 3}}))
        return nullptr;
    return output->frame;
}

PixelBuffer MetalCompositor::composite(const PixelBuffer& camera, const platform::image::BgraImage& overlay,
                                       bool intro, CamGrade grade, std::int64_t width, std::int64_t height) {
    if (!pipeline(kCompositeFragment)) return nullptr;
    auto video = wrap(camera);
    auto overlayTexture = upload(overlay);
    return compositeTextures(video, camera, overlayTexture, intro, grade, width, height, true);
}

PixelBuffer MetalCompositor::composite(const PixelBuffer& camera,
                                       const std::shared_ptr<const platform::image::BgraImage>& overlay, bool intro,
                                       CamGrade grade, std::int64_t width, std::int64_t height) {
    if (!overlay || !pipeline(kCompositeFragment)) return nullptr;
    TexturePtr overlayTexture;
    {
        std::lock_guard guard(uploadedLock_);
        if (uploadedImage_ != overlay || !uploadedTexture_) {
            uploadedTexture_ = upload(*overlay);
            uploadedImage_ = uploadedTexture_ ? overlay : nullptr;
        }
        overlayTexture = uploadedTexture_;
    }
    auto video = wrap(camera);
    return compositeTextures(video, camera, overlayTexture, intro, grade, width, height, true);
}

PixelBuffer MetalCompositor::composite(const PixelBuffer& camera, const PixelBuffer& overlay, bool intro,
                                       CamGrade grade, std::int64_t width, std::int64_t height) {
    if (!pipeline(kCompositeFragment)) return nullptr;
    auto video = wrap(camera);
    auto overlayTexture = wrap(overlay);
    return compositeTextures(video, camera, overlayTexture, intro, grade, width, height, true);
}

PixelBuffer MetalCompositor::compositeVideoOnly(const PixelBuffer& camera, CamGrade grade, std::int64_t width,
                                                std::int64_t height) {
    if (!pipeline(kCompositeFragment)) return nullptr;
    auto video = wrap(camera);
    auto clear = clearTexture();
    return compositeTextures(video, camera, clear, false, grade, width, height, false);
}

PixelBuffer MetalCompositor::crossfade(const PixelBuffer& camera, const platform::image::BgraImage& oldOverlay,
                                       const platform::image::BgraImage& newOverlay, CamGrade grade,
                                       std::int64_t width, std::int64_t height, float progress) {
    auto crossfadePipeline = pipeline(kCrossfadeFragment);
    if (!crossfadePipeline) return nullptr;
    auto video = wrap(camera);
    auto oldTexture = upload(oldOverlay);
    auto newTexture = upload(newOverlay);
    if (!video || !oldTexture || !newTexture) return nullptr;
    auto output = takeFrom(outputPool_, poolLock_, width, height, kOutputPool.minimumCount,
                           kOutputPool.allocationThreshold);
    if (!output) return nullptr;
    grade.srcW = float(video->width());
    grade.srcH = float(video->height());
    grade.dstW = float(width);
    grade.dstH = float(height);
    TexturePtr source = video;
    CamGrade sourceGrade = grade;
    if (auto leg = renderVideoLeg(video, grade, width, height)) {
        source = leg->texture;
        sourceGrade = leg->grade;
    }
    if (!runPass(crossfadePipeline, output->texture, {source, oldTexture, newTexture},
                 {{&progress, sizeof progress, 0}, {&sourceGrade, sizeof sourceGrade, 1}}))
        return nullptr;
    return output->frame;
}

PixelBuffer MetalCompositor::dissolve(const PixelBuffer& from, const PixelBuffer& to, float progress) {
    auto dissolvePipeline = pipeline(kVideoDissolveFragment);
    if (!dissolvePipeline || !from || !to) return nullptr;
    if (from->width() != to->width() || from->height() != to->height()) return nullptr;
    auto fromTexture = wrap(from);
    auto toTexture = wrap(to);
    if (!fromTexture || !toTexture) return nullptr;
    auto output = takeFrom(dissolvePool_, dissolvePoolLock_, to->width(), to->height(), kDissolvePool.minimumCount,
                           kDissolvePool.allocationThreshold);
    if (!output) return nullptr;
    if (!runPass(dissolvePipeline, output->texture, {fromTexture, toTexture}, {{&progress, sizeof progress, 0}}))
        return nullptr;
    return output->frame;
}

PixelBuffer MetalCompositor::renderStandalone(const platform::image::BgraImage& image) {
    auto standalonePipeline = pipeline(kStandaloneFragment);
    if (!standalonePipeline) return nullptr;
    auto texture = upload(image);
    if (!texture) return nullptr;
    auto output = takeFrom(outputPool_, poolLock_, image.width, image.height, kOutputPool.minimumCount,
                           kOutputPool.allocationThreshold);
    if (!output) return nullptr;
    if (!runPass(standalonePipeline, output->texture, {texture}, {})) return nullptr;
    return output->frame;
}

PixelBuffer MetalCompositor::blur(const PixelBuffer& frame, float sigma) {
    if (!frame || !std::isfinite(sigma)) return nullptr;
    auto output = takeFrom(blurPool_, blurPoolLock_, frame->width(), frame->height(), kBlurPool.minimumCount,
                           kBlurPool.allocationThreshold);
    if (!output) return nullptr;
    auto source = wrap(frame);
    if (!source) return nullptr;
    std::int64_t key = blurKernelKey(sigma);
    std::shared_ptr<GaussianBlurKernel> kernel;
    {
        std::lock_guard guard(stateLock_);
        auto& slot = blurKernels_[key];
        if (!slot) slot = std::make_shared<GaussianBlurKernel>(*device_, float(key));
        kernel = slot;
    }
    auto commandBuffer = commandQueue_->makeCommandBuffer();
    if (!commandBuffer || !kernel->encode(*commandBuffer, source, output->texture)) return nullptr;
    commandBuffer->commit();
    auto wallStart = std::chrono::steady_clock::now();
    commandBuffer->waitUntilCompleted();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (seconds > 0 && seconds < 1) {
        std::lock_guard guard(gpuTimeLock);
        gpuTime.seconds += seconds;
        gpuTime.passes += 1;
    }
    // A blur that did not complete is neither counted nor reported.
    if (commandBuffer->status() != CommandBufferStatus::completed) return nullptr;
    return output->frame;
}

}  // namespace video
