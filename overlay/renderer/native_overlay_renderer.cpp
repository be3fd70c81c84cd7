#include "overlay/renderer/native_overlay_renderer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/log.h"
#include "overlay/engine/draw_list_diff.h"
#include "overlay/renderer/overlay_shader_library.h"
#include "video/compositor/program_resolution.h"

namespace {

using namespace platform::gpu;

std::mutex& liveCountLock() {
    static std::mutex lock;
    return lock;
}
std::int64_t& liveCount() {
    static std::int64_t count = 0;
    return count;
}

bool switchOn(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

VertexLayout quadVertexLayout() {
    return {{{0, VertexFormat::float2, 0}, {1, VertexFormat::float2, 8}, {2, VertexFormat::float4, 16}}, 32};
}

void logLine(const std::string& line, Log::Level level) { Log::write(Log::general, line, level); }

}  // namespace

NativeOverlayRenderer::Sizes NativeOverlayRenderer::sizesFor(const OverlayDescriptor& descriptor, int supersample,
                                                             int programWidth) {
    Sizes sizes;
    sizes.logicalWidth = descriptor.logicalWidth();
    sizes.logicalHeight = descriptor.logicalHeight();
    if (descriptor.aspect == OverlayAspect::vertical || programWidth <= 1920)
        sizes.presentScale = 1;
    else
        sizes.presentScale = std::max(1, programWidth / 1920);
    sizes.renderScale = std::max(1, supersample) * sizes.presentScale;
    return sizes;
}

std::string NativeOverlayRenderer::shaderSource(double renderScale, double presentScale,
                                                const std::vector<overlay::board::SkinShaderColors>& skins) {
    std::string source = overlay::board::overlayShaderPrelude(renderScale, presentScale);
    source += overlay::board::skinShaderVariants(skins);
    source += overlay::renderer::overlayShaderSupernovaBody();
    source += overlay::renderer::overlayShaderKernelBody();
    return source;
}

bool NativeOverlayRenderer::compositorPacingOff() {
    static const bool off = switchOn("FC_OVERLAY_COMPOSITOR_PACING_OFF");
    return off;
}

std::int64_t NativeOverlayRenderer::liveRendererCount() {
    std::lock_guard guard(liveCountLock());
    return liveCount();
}

std::shared_ptr<NativeOverlayRenderer> NativeOverlayRenderer::create(const OverlayDescriptor& descriptor,
                                                                     int supersample,
                                                                     std::optional<double> targetFrameRate,
                                                                     bool pacedByCompositor, Options options) {
    std::shared_ptr<NativeOverlayRenderer> renderer(new NativeOverlayRenderer(descriptor, pacedByCompositor));
    if (targetFrameRate && *targetFrameRate > 0) renderer->targetFrameInterval = 1.0 / *targetFrameRate;

    const int programWidth = options.programWidth.value_or(video::resolveProgramResolution().width);
    const Sizes sizes = sizesFor(descriptor, supersample, programWidth);
    std::string source = shaderSource(sizes.renderScale, sizes.presentScale, options.skinColors);
    source += options.extraShaderSource;

    renderer->context = MetalRenderContext::create(sizes.logicalWidth, sizes.logicalHeight, sizes.renderScale,
                                                   sizes.presentScale, source, options.deviceProvider);
    if (!renderer->context) return nullptr;
    if (!renderer->buildPipelines(options)) return nullptr;
    renderer->drawScene_ = options.drawScene;

    renderer->displayLink =
        options.makeClock ? options.makeClock() : platform::gpu::DisplayLinkDriver::create(/*keepsTime=*/true);
    if (!renderer->displayLink) {
        logLine("[NativeOverlay] display-link driver unavailable", Log::Level::error);
        return nullptr;
    }
    renderer->mpsDownscaler = std::make_unique<BilinearScaler>("NativeOverlay.wave14.BilinearDownscale");
    renderer->surfaceSize = {float(sizes.logicalWidth), float(sizes.logicalHeight)};

    const auto firstFrameStart = std::chrono::steady_clock::now();
    renderer->tick(false);
    {
        std::lock_guard guard(liveCountLock());
        ++liveCount();
        renderer->counted_ = true;
    }
    std::weak_ptr<NativeOverlayRenderer> weak = renderer;
    renderer->displayLink->start([weak] {
        if (auto strong = weak.lock()) strong->tick(false);
    });
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - firstFrameStart).count();
    char text[256];
    std::snprintf(text, sizeof text,
                  "[NativeOverlay] First IOSurface ready in %.1fms — present %lld\u00D7%lld, render %lld\u00D7%lld "
                  "(%lld\u00D7 supersample, MPS bilinear downsample)",
                  ms, (long long)renderer->context->presentWidth(), (long long)renderer->context->presentHeight(),
                  (long long)renderer->context->renderWidth, (long long)renderer->context->renderHeight,
                  (long long)(sizes.renderScale / sizes.presentScale));
    logLine(text, Log::Level::default_);
    return renderer;
}

bool NativeOverlayRenderer::buildPipelines(const Options& options) {
    auto& device = *context->device;
    auto& library = context->library;
    const auto attachment = overlay::board::premultipliedBlendAttachment(context->pixelFormat);

    auto describe = [&](const std::string& label, const std::string& vertex, const std::string& fragment) {
        RenderPipelineDescriptor d;
        d.label = label;
        d.vertexFunction = library->makeFunction(vertex);
        auto override = options.fragmentOverrides.find(fragment);
        d.fragmentFunction = library->makeFunction(override != options.fragmentOverrides.end() ? override->second
                                                                                                : fragment);
        d.vertexLayout = quadVertexLayout();
        d.colorAttachment = attachment;
        return d;
    };
    auto make = [&](const RenderPipelineDescriptor& d) -> PSO {
        if (!d.vertexFunction || !d.fragmentFunction) return nullptr;
        auto made = device.makeRenderPipelineState(d);
        return made ? *made : nullptr;
    };

    struct Required {
        PSO* field;
        const char* label;
        const char* vertex;
        const char* fragment;
    };
    const Required required[] = {
        {&solidPSO, "NativeOverlay.M3a.SolidQuad", "quadVertex", "solidFragment"},
        {&texturedPSO, "NativeOverlay.M3a.TexturedQuad", "quadVertex", "texturedFragment"},
        {&texturedRoundedClipPSO, "NativeOverlay.TexturedRoundedClip", "quadVertex", "texturedRoundedClipFragment"},
        {&sdfRoundedRectPSO, "NativeOverlay.M4a.SDFRoundedRect", "quadVertex", "sdfRoundedRectFragment"},
        {&brandPlatePSO, "NativeOverlay.BrandPlate", "quadVertex", "sdfPlateFragment"},
        {&brandPlateStyledPSO, "NativeOverlay.BrandPlateStyled", "quadVertex", "sdfPlateStyledFragment"},
        {&solidRoundedClipPSO, "NativeOverlay.SolidRoundedClip", "quadVertex", "solidRoundedClipFragment"},
        {&diagHatchPSO, "NativeOverlay.M4e.DiagHatch", "quadVertex", "diagHatchFragment"},
        {&breakGradePSO, "NativeOverlay.HandTransition.BreakGrade", "quadVertex", "breakGradeFragment"},
        {&shadowRoundedRectPSO, "NativeOverlay.M4e.ShadowRoundedRect", "quadVertex", "shadowRoundedRectFragment"},
        {&neonRingPSO, "NativeOverlay.M4e.NeonRing", "quadVertex", "neonRingFragment"},
        {&equityRingPSO, "NativeOverlay.M4e.EquityRing", "quadVertex", "equityRingFragment"},
        {&card3DPSO, "NativeOverlay.Wave3D.Card3D", "quadVertex3D", "texturedFragment"},
        {&cardDimPSO, "NativeOverlay.PLO.CardDim", "quadVertex", "texturedDimFragment"},
    };
    std::map<std::string, RenderPipelineDescriptor> descriptors;
    for (const auto& r : required) {
        RenderPipelineDescriptor d = describe(r.label, r.vertex, r.fragment);
        std::string error;
        if (!d.vertexFunction || !d.fragmentFunction) {
            error = std::string("function ") + (d.vertexFunction ? d.fragmentFunction ? "" : r.fragment : r.vertex) +
                    " not found in the library";
        } else {
            auto made = device.makeRenderPipelineState(d);
            if (made)
                *r.field = *made;
            else
                error = made.error();
        }
        if (!*r.field) {
            logLine("[NativeOverlay] PSO creation failed: " + error, Log::Level::error);
            return false;
        }
        descriptors[r.fragment] = d;
    }

    // Per-skin variants; a skin without one draws with the house pipeline.
    for (const auto& skin : options.skinColors) {
        OverlaySkin parsed = OverlaySkin::fromConfigString(skin.skinName);
        if (parsed == OverlaySkin::standard) continue;
        auto variant = [&](const RenderPipelineDescriptor& base, const std::string& functionName) -> PSO {
            auto function = library->makeFunction(functionName);
            if (!function) return nullptr;
            RenderPipelineDescriptor d = base;
            d.label = (base.label.empty() ? std::string("NativeOverlay") : base.label) + "." + skin.skinName;
            d.fragmentFunction = function;
            auto made = device.makeRenderPipelineState(d);
            if (!made) {
                logLine("[NativeOverlay] " + skin.skinName + " variant " + functionName +
                            " unavailable — the house shader stands in",
                        Log::Level::warning);
                return nullptr;
            }
            return *made;
        };
        if (skin.hatchDiffersFromHouse()) {
            if (auto pso = variant(descriptors["diagHatchFragment"], "diagHatchFragment_" + skin.skinName))
                diagHatchSkinPSOs[parsed.value] = pso;
            else
                diagHatchSkinPSOs.erase(parsed.value);
        }
        if (skin.ringDiffersFromHouse()) {
            if (auto pso = variant(descriptors["neonRingFragment"], "neonRingFragment_" + skin.skinName))
                neonRingSkinPSOs[parsed.value] = pso;
            else
                neonRingSkinPSOs.erase(parsed.value);
        }
    }

    SamplerDescriptor sampler;
    sampler.minFilter = SamplerMinMagFilter::linear;
    sampler.magFilter = SamplerMinMagFilter::linear;
    sampler.mipFilter = SamplerMipFilter::linear;
    sampler.maxAnisotropy = 4;
    sampler.sAddressMode = SamplerAddressMode::clampToEdge;
    sampler.tAddressMode = SamplerAddressMode::clampToEdge;
    sampler.label = "NativeOverlay.LinearSampler";
    linearSampler = device.makeSamplerState(sampler);
    if (!linearSampler) {
        logLine("[NativeOverlay] Sampler creation failed", Log::Level::error);
        return false;
    }

    // Optional pipelines: quietly absent on failure.
    supernovaFallPSO = make(describe("NativeOverlay.SupernovaFall", "quadVertex", "supernovaFallInFragment"));
    {
        RenderPipelineDescriptor d = describe("NativeOverlay.ClearRect", "quadVertex", "solidFragment");
        d.colorAttachment.blendingEnabled = false;
        clearPSO = make(d);
    }
    if (auto function = library->makeFunction("overlayCompare"))
        if (auto made = device.makeComputePipelineState(*function)) comparePSO = *made;
    const bool gammaDownsample = switchOn("FC_OVERLAY_GAMMA_DOWNSAMPLE");
    if (!gammaDownsample && context->renderWidth == 2 * context->presentWidth() &&
        context->renderHeight == 2 * context->presentHeight())
        if (auto function = library->makeFunction("linearLightDownsample2x"))
            if (auto made = device.makeComputePipelineState(*function)) linearDownsamplePSO = *made;
    return true;
}

NativeOverlayRenderer::~NativeOverlayRenderer() {
    if (displayLink) displayLink->stop();
    if (counted_) {
        std::lock_guard guard(liveCountLock());
        --liveCount();
    }
}

void NativeOverlayRenderer::teardown() {
    if (displayLink) displayLink->stop();
    std::uint64_t skipped;
    {
        std::lock_guard guard(diagLock);
        skipped = redrawSkipped;
    }
    logLine("[NativeOverlay] teardown — rendered " + std::to_string(renderedFrameCount.load()) + " frames, observed " +
                std::to_string(stateUpdatesObserved.load()) + " state updates, " + std::to_string(skipped) +
                " redraws skipped",
            Log::Level::default_);
}

void NativeOverlayRenderer::resume() {
    renderingPaused = false;
    lastRenderTimestamp = 0;
    nextRenderDue = 0;
    {
        std::lock_guard guard(tickLock_);
        lastRenderedState.reset();
        wasAnimating = false;
    }
    if (displayLink) displayLink->resume();
}

std::pair<std::vector<float>, std::vector<float>> NativeOverlayRenderer::frameTimingSamples() const {
    return {std::vector<float>(frameCPURing.begin(), frameCPURing.begin() + frameCPURingFilled),
            std::vector<float>(frameGPURing.begin(), frameGPURing.begin() + frameGPURingFilled)};
}

void NativeOverlayRenderer::present(CommandBuffer& commandBuffer) {
    const auto& render = context->renderTexture;
    const auto& present = context->presentTexture;
    if (render->width() == present->width() && render->height() == present->height()) {
        auto blit = commandBuffer.makeBlitCommandEncoder();
        blit->label = "NativeOverlay.Present";
        blit->copyTexture(render, present);
        blit->endEncoding();
        return;
    }
    if (linearDownsamplePSO) {
        auto compute = commandBuffer.makeComputeCommandEncoder();
        compute->label = "NativeOverlay.LinearDownsample";
        compute->setComputePipelineState(linearDownsamplePSO);
        compute->setTexture(render, 0);
        compute->setTexture(present, 1);
        const uint32_t origin[2] = {0, 0};
        const uint32_t limit[2] = {present->width(), present->height()};
        const uint32_t carry = downsampleCarriesLight ? 1 : 0;
        compute->setBytes(origin, sizeof origin, 0);
        compute->setBytes(limit, sizeof limit, 1);
        compute->setBytes(&carry, sizeof carry, 2);
        const auto group = linearDownsamplePSO->threadgroupSize();
        compute->dispatchThreadgroups({(limit[0] + group.width - 1) / group.width,
                                       (limit[1] + group.height - 1) / group.height, 1});
        compute->endEncoding();
        return;
    }
    mpsDownscaler->encode(commandBuffer, render, present);
}

void NativeOverlayRenderer::encodeScene(CommandBuffer& commandBuffer, const std::vector<OverlayDraw>& draws,
                                        const std::optional<std::vector<OverlayRect>>& dirty) {
    const double width = double(context->renderWidth), height = double(context->renderHeight);
    RenderPassDescriptor pass;
    pass.colorAttachment = {context->renderTexture, 0, dirty ? LoadAction::load : LoadAction::clear,
                            StoreAction::store, {0, 0, 0, 0}};
    auto real = commandBuffer.makeRenderCommandEncoder(pass);
    if (!real) return;
    real->label = "NativeOverlay.Scene";
    DirectOverlayEncoder encoder(context->device, std::move(real));
    if (!dirty) {
        DrawListDiff::replay(draws, encoder, std::nullopt, width, height);
    } else {
        // Each dirty rectangle is cleared to transparent (blending off), then
        // every draw that touches it is replayed clipped to it.
        const float logical[2] = {float(context->logicalWidth), float(context->logicalHeight)};
        const double toLogical = 1.0 / double(std::max<std::int64_t>(1, context->renderScaleFactor));
        for (const OverlayRect& rect : *dirty) {
            encoder.setScissorRect(ScissorRect{std::int64_t(rect.x), std::int64_t(rect.y), std::int64_t(rect.width),
                                               std::int64_t(rect.height)});
            const float x0 = float(rect.x * toLogical), y0 = float(rect.y * toLogical);
            const float x1 = float((rect.x + rect.width) * toLogical), y1 = float((rect.y + rect.height) * toLogical);
            const float v[6][8] = {{x0, y0, 0, 0, 0, 0, 0, 0}, {x1, y0, 1, 0, 0, 0, 0, 0},
                                   {x0, y1, 0, 1, 0, 0, 0, 0}, {x1, y0, 1, 0, 0, 0, 0, 0},
                                   {x1, y1, 1, 1, 0, 0, 0, 0}, {x0, y1, 0, 1, 0, 0, 0, 0}};
            encoder.setRenderPipelineState(clearPSO ? clearPSO : solidPSO);
            encoder.setVertexBytes(v, sizeof v, 0);
            encoder.setVertexBytes(logical, sizeof logical, 1);
            encoder.drawPrimitives(PrimitiveType::triangle, 0, 6);
            DrawListDiff::replay(draws, encoder, rect, width, height);
        }
    }
    encoder.real().endEncoding();
}

void NativeOverlayRenderer::tick(bool force) {
    std::lock_guard frame(tickLock_);
    if (renderingPaused && !force) return;
    const double started = steadySeconds();

    RenderState state = renderStateBuffer.stateForFrame();
    if (state.publishedAt != lastObservedPublishedAt.load()) {
        lastObservedPublishedAt = state.publishedAt;
        ++stateUpdatesObserved;
    }

    // The scene is recorded first, then compared with the previous frame's
    // draws: an unchanged frame is skipped (no GPU work, no readback), a
    // changed one is redrawn only inside its dirty rectangles unless it is
    // the first frame after a (re)start or a forced one.
    RecordingOverlayEncoder recording(context->device, {card3DPSO.get()}, double(context->renderWidth),
                                      double(context->renderHeight));
    recording.samplers[0] = linearSampler;
    if (drawScene_) drawScene_(*this, recording);

    std::optional<std::vector<OverlayRect>> dirty;  // none: the whole target
    if (!force && lastRenderedState) {
        dirty = DrawListDiff::changedRegion(lastDraws, recording.draws, double(context->renderWidth),
                                            double(context->renderHeight));
        if (dirty && dirty->empty()) {
            lastRenderedState = std::move(state);
            std::lock_guard guard(diagLock);
            ++redrawSkipped;
            return;
        }
    }

    auto commandBuffer = context->commandQueue->makeCommandBuffer();
    commandBuffer->label = "NativeOverlay.Frame";
    encodeScene(*commandBuffer, recording.draws, dirty);
    present(*commandBuffer);
    const double cpuSeconds = steadySeconds() - started;
    const double committed = steadySeconds();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    const double gpuSeconds = steadySeconds() - committed;
    if (commandBuffer->status() != CommandBufferStatus::completed) {
        logLine("[NativeOverlay] frame failed: " + commandBuffer->errorText(), Log::Level::error);
        return;
    }

    lastDraws = std::move(recording.draws);
    lastRenderedState = std::move(state);
    lastRenderTimestamp = steadySeconds();
    ++renderedFrameCount;
    if (cpuSeconds + gpuSeconds > 1.0 / 60.0) ++hitchCount;
    std::lock_guard guard(diagLock);
    frameCPURing[frameCPURingHead] = float(cpuSeconds);
    frameCPURingHead = (frameCPURingHead + 1) % int(frameCPURing.size());
    frameCPURingFilled = std::min(frameCPURingFilled + 1, int(frameCPURing.size()));
    frameGPURing[frameGPURingHead] = float(gpuSeconds);
    frameGPURingHead = (frameGPURingHead + 1) % int(frameGPURing.size());
    frameGPURingFilled = std::min(frameGPURingFilled + 1, int(frameGPURing.size()));
}
