#include "overlay/renderer/native_overlay_renderer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/log.h"
#include "overlay/animator/animator_state.h"
#include "overlay/engine/card_atlas.h"
#include "overlay/engine/text_renderer.h"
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

bool NativeOverlayRenderer::partialRedrawOff() {
    static const bool off = switchOn("FC_OVERLAY_PARTIAL_OFF");
    return off;
}

bool NativeOverlayRenderer::partialVerifyOn() {
    static const bool on = switchOn("FC_OVERLAY_PARTIAL_VERIFY");
    return on;
}

bool NativeOverlayRenderer::snapshotSportsArtOnly() {
    static const bool on = switchOn("FC_NATIVE_SNAPSHOT") && switchOn("FC_SNAPSHOT_SPORTS_ART_ONLY");
    return on;
}

std::atomic<bool>& NativeOverlayRenderer::forceRedraw() {
    static std::atomic<bool> flag{false};
    return flag;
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
    renderer->clockPin_ = options.clockPin;
    AnimatorLinks links = options.animatorLinks;
    if (!links.absoluteNow)  // wall-clock seconds since 2001-01-01 UTC
        links.absoluteNow = [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
                   978307200.0;
        };
    renderer->animator = std::make_unique<Animator>(std::move(links));
    renderer->textRenderer = options.textRenderer
                                 ? options.textRenderer
                                 : TextRenderer::create(renderer->context->device, MetalRenderContext::textRenderScale());
    renderer->cardAtlas = options.cardAtlas ? options.cardAtlas : CardAtlas::forDevice(renderer->context->device);
    renderer->avatarCache = options.avatarCache;
    renderer->channelLogoAsset = options.channelLogoAsset;
    renderer->brandAssetCache = options.brandAssetCache;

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
        context->renderHeight == 2 * context->presentHeight()) {
        if (auto function = library->makeFunction("linearLightDownsample2x"))
            if (auto made = device.makeComputePipelineState(*function)) linearDownsamplePSO = *made;
        RenderPipelineDescriptor d =
            describe("NativeOverlay.LinearLightDownsample", "quadVertex", "linearLightDownsampleFragment");
        d.colorAttachment.blendingEnabled = false;
        linearDownsampleFragmentPSO = make(d);
    }
    return true;
}

NativeOverlayRenderer::NativeOverlayRenderer(const OverlayDescriptor& descriptor, bool pacedByCompositor)
    : descriptor(descriptor), pacedByCompositor(pacedByCompositor) {}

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

