// Bringing the render target up to date from the frame's recorded draws:
// in full, only inside the damaged rectangles, or not at all when nothing
// changed; the 2:1 downsample into the present texture over the same
// rectangles; an optional check of the partial result against a full redraw
// on the GPU; and the statistics line of how much was really redrawn.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "core/services/log.h"
#include "core/services/self_test_run.h"
#include "overlay/engine/draw_list_diff.h"
#include "overlay/renderer/draw_coverage.h"
#include "overlay/renderer/native_overlay_renderer.h"

using namespace platform::gpu;

namespace {

std::mutex& totalsLock() {
    static std::mutex lock;
    return lock;
}
NativeOverlayRenderer::PartialRedrawTotals& totals() {  // guarded by totalsLock()
    static NativeOverlayRenderer::PartialRedrawTotals value;
    return value;
}

std::string labelFor(const OverlayDescriptor& descriptor) {
    return descriptor.aspect == OverlayAspect::vertical ? "shorts" : "broadcast";
}

void logAndEcho(const std::string& line, Log::Level level, bool echo) {
    Log::write(Log::general, line, level);
    if (echo) std::cerr << line << '\n';
}

// The two counters of a verification. GL binds a storage buffer range only
// at an aligned offset (at most 256 bytes on the drivers we meet), so the
// present counter sits 256 bytes after the render counter.
constexpr size_t kPresentCounterOffset = 256;

Size groupsCovering(const ComputePipelineState& pipeline, std::uint32_t width, std::uint32_t height) {
    const auto group = pipeline.threadgroupSize();
    const std::uint32_t tw = std::max<std::uint32_t>(1, group.width), th = std::max<std::uint32_t>(1, group.height);
    return {(width + tw - 1) / tw, (height + th - 1) / th, 1};
}

}  // namespace

NativeOverlayRenderer::PartialRedrawTotals NativeOverlayRenderer::partialRedrawTotals() {
    std::lock_guard guard(totalsLock());
    return totals();
}

std::array<std::int64_t, 4> NativeOverlayRenderer::presentRegion(const OverlayRect& rect) {
    return {std::int64_t(rect.x) / 2, std::int64_t(rect.y) / 2, std::int64_t(rect.width) / 2,
            std::int64_t(rect.height) / 2};
}

NativeOverlayRenderer::Damage NativeOverlayRenderer::replayScene(const std::vector<OverlayDraw>& draws,
                                                                 RenderPassDescriptor pass,
                                                                 CommandBuffer& commandBuffer) {
    const double W = double(context->renderWidth), H = double(context->renderHeight);
    Damage damage;
    if (!partialRedrawOff() && renderTargetValid && clearPSO) {
        damage = DrawListDiff::changedRegion(lastDraws, draws, W, H);
        if (!damage && !fullReason && !lastDraws.empty()) fullReason = DrawListDiff::describeChanges(lastDraws, draws, W, H);
    }
    lastDraws = draws;

    if (damage && damage->empty()) {
        ++unchangedFrames;
        {
            std::lock_guard guard(totalsLock());
            ++totals().unchangedFrames;
        }
        logPartialStats();
        return damage;
    }

    pass.colorAttachment.loadAction = damage ? LoadAction::load : LoadAction::clear;
    auto real = commandBuffer.makeRenderCommandEncoder(pass);
    if (!real) {
        renderTargetValid = false;
        return std::nullopt;
    }
    real->label = "NativeOverlay.SceneReplay";
    DirectOverlayEncoder encoder(context->device, std::move(real));
    if (damage) {
        // A full-surface quad of transparent black, drawn without blending
        // under each rectangle's scissor, clears it before the replay.
        const float w = surfaceSize[0], h = surfaceSize[1];
        const float v[6][8] = {{0, 0, 0, 0, 0, 0, 0, 0}, {w, 0, 0, 0, 0, 0, 0, 0}, {0, h, 0, 0, 0, 0, 0, 0},
                               {w, 0, 0, 0, 0, 0, 0, 0}, {w, h, 0, 0, 0, 0, 0, 0}, {0, h, 0, 0, 0, 0, 0, 0}};
        double area = 0;
        for (const OverlayRect& rect : *damage) {
            encoder.setScissorRect(ScissorRect{std::int64_t(rect.x), std::int64_t(rect.y), std::int64_t(rect.width),
                                               std::int64_t(rect.height)});
            encoder.setRenderPipelineState(clearPSO);
            encoder.setVertexBytes(v, sizeof v, 0);
            encoder.setVertexBytes(surfaceSize.data(), sizeof(float) * 2, 1);
            encoder.drawPrimitives(PrimitiveType::triangle, 0, 6);
            DrawListDiff::replay(draws, encoder, rect, W, H);
            area += rect.width * rect.height;
        }
        const double fraction = area / (W * H);
        ++partialFrames;
        partialAreaSum += fraction;
        {
            std::lock_guard guard(totalsLock());
            ++totals().partialFrames;
            totals().partialAreaSum += fraction;
        }
    } else {
        DrawListDiff::replay(draws, encoder, std::nullopt, W, H);
        ++fullFrames;
        std::lock_guard guard(totalsLock());
        ++totals().fullFrames;
    }
    encoder.real().endEncoding();
    renderTargetValid = true;
    logPartialStats();
    return damage;
}

void NativeOverlayRenderer::downsampleToPresent(CommandBuffer& commandBuffer, const Damage& damage,
                                                std::shared_ptr<Texture> source,
                                                std::shared_ptr<Texture> destination) {
    if (!source) source = context->renderTexture;
    if (!destination) destination = context->presentTexture;
    if (source->width() == destination->width() && source->height() == destination->height()) {
        // Render scale 1: the target is the picture; copy it across.
        if (auto blit = commandBuffer.makeBlitCommandEncoder()) {
            blit->label = "NativeOverlay.Present";
            blit->copyTexture(source, destination);
            blit->endEncoding();
        }
        return;
    }
    const std::int64_t dw = destination->width(), dh = destination->height();
    const bool halves = source->width() == 2 * destination->width() && source->height() == 2 * destination->height();
    const std::uint32_t carry = downsampleCarriesLight ? 1 : 0;
    std::vector<std::array<std::int64_t, 4>> regions;
    // A whole present of the frame's own target: only the tiles its draws
    // can touch are filtered; the rest of the cleared target is transparent
    // black and is cleared in the present texture instead.
    bool clearOutside = false;
    if (damage) {
        for (const auto& rect : *damage) regions.push_back(presentRegion(rect));
    } else if (auto covered = source == context->renderTexture && halves && linearDownsampleFragmentPSO
                                  ? overlay::renderer::presentCoverage(lastDraws, double(source->width()),
                                                                       double(source->height()), dw, dh)
                                  : std::nullopt) {
        regions = std::move(*covered);
        clearOutside = true;
    } else {
        regions.push_back({0, 0, dw, dh});
    }

    if (halves && linearDownsampleFragmentPSO) {
        RenderPassDescriptor pass;
        const LoadAction load = damage ? LoadAction::load : clearOutside ? LoadAction::clear : LoadAction::dontCare;
        pass.colorAttachment = {destination, 0, load, StoreAction::store, {0, 0, 0, 0}};
        if (auto real = commandBuffer.makeRenderCommandEncoder(pass)) {
            real->label = "NativeOverlay.LinearLightDownsample";
            // One quad per region (the carry flag rides in the colour's red).
            const float c = float(carry);
            std::vector<std::array<float, 8>> v;
            for (const auto& [x, y, width, height] : regions) {
                const float x0 = float(std::clamp<std::int64_t>(x, 0, dw)), y0 = float(std::clamp<std::int64_t>(y, 0, dh));
                const float x1 = float(std::clamp<std::int64_t>(x + width, 0, dw));
                const float y1 = float(std::clamp<std::int64_t>(y + height, 0, dh));
                if (!(x1 > x0) || !(y1 > y0)) continue;
                for (auto [px, py] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}})
                    v.push_back({px, py, 0, 0, c, 0, 0, 0});
            }
            if (!v.empty()) {
                const float size[2] = {float(dw), float(dh)};
                real->setRenderPipelineState(linearDownsampleFragmentPSO);
                real->setFragmentTexture(source, 0);
                real->setVertexBytes(v.data(), v.size() * sizeof v[0], 0);
                real->setVertexBytes(size, sizeof size, 1);
                real->drawPrimitives(PrimitiveType::triangle, 0, std::uint32_t(v.size()));
            }
            real->endEncoding();
            return;
        }
    }
    if (clearOutside) regions.assign(1, {0, 0, dw, dh});

    std::unique_ptr<ComputeCommandEncoder> compute;
    if (linearDownsamplePSO && halves) compute = commandBuffer.makeComputeCommandEncoder();
    if (!compute) {
        mpsDownscaler->encode(commandBuffer, source, destination);
        return;
    }
    compute->label = "NativeOverlay.LinearLightDownsample";
    compute->setComputePipelineState(linearDownsamplePSO);
    compute->setTexture(source, 0);
    compute->setTexture(destination, 1);
    compute->setBytes(&carry, sizeof carry, 2);
    for (const auto& [x, y, width, height] : regions) {
        if (width <= 0 || height <= 0) continue;
        const std::uint32_t origin[2] = {std::uint32_t(x), std::uint32_t(y)};
        const std::uint32_t limit[2] = {std::uint32_t(std::min(dw, x + width)), std::uint32_t(std::min(dh, y + height))};
        compute->setBytes(origin, sizeof origin, 0);
        compute->setBytes(limit, sizeof limit, 1);
        compute->dispatchThreadgroups(groupsCovering(*linearDownsamplePSO, std::uint32_t(width), std::uint32_t(height)));
    }
    compute->endEncoding();
}

void NativeOverlayRenderer::verifyPartialRedraw(const std::vector<OverlayDraw>& draws, CommandBuffer& commandBuffer) {
    if (!comparePSO) return;
    auto& device = *context->device;
    auto sideTexture = [&](const std::shared_ptr<Texture>& like, const char* label) -> std::shared_ptr<Texture> {
        auto made = device.makeTexture({like->pixelFormat(), like->width(), like->height(), 1,
                                        textureUsageShaderRead | textureUsageShaderWrite | textureUsageRenderTarget,
                                        label});
        return made.ok() ? *made : nullptr;
    };
    if (!verifyRender) verifyRender = sideTexture(context->renderTexture, "NativeOverlay.VerifyRender");
    if (!verifyPresent) verifyPresent = sideTexture(context->presentTexture, "NativeOverlay.VerifyPresent");
    if (!verifyCount) verifyCount = device.makeBuffer(kPresentCounterOffset + 4);
    if (!verifyRender || !verifyPresent || !verifyCount) return;
    // One counter buffer per frame in flight would be needed if frames
    // overlapped; the tick waits for each frame, so one buffer serves.
    std::memset(verifyCount->contents(), 0, verifyCount->length());

    RenderPassDescriptor pass;
    pass.colorAttachment = {verifyRender, 0, LoadAction::clear, StoreAction::store, {0, 0, 0, 0}};
    {
        auto real = commandBuffer.makeRenderCommandEncoder(pass);
        if (!real) return;
        DirectOverlayEncoder encoder(context->device, std::move(real));
        const double W = double(context->renderWidth), H = double(context->renderHeight);
        DrawListDiff::replay(draws, encoder, std::nullopt, W, H);
        encoder.real().endEncoding();
    }
    downsampleToPresent(commandBuffer, std::nullopt, verifyRender, verifyPresent);
    auto compute = commandBuffer.makeComputeCommandEncoder();
    if (!compute) return;
    compute->setComputePipelineState(comparePSO);
    const auto compare = [&](const std::shared_ptr<Texture>& a, const std::shared_ptr<Texture>& b, size_t offset) {
        compute->setTexture(a, 0);
        compute->setTexture(b, 1);
        compute->setBuffer(verifyCount, offset, 0);
        compute->dispatchThreadgroups(groupsCovering(*comparePSO, a->width(), a->height()));
    };
    compare(context->renderTexture, verifyRender, 0);
    compare(context->presentTexture, verifyPresent, kPresentCounterOffset);
    compute->endEncoding();
    std::weak_ptr<NativeOverlayRenderer> weak = weak_from_this();
    auto counter = verifyCount;
    const std::string label = labelFor(descriptor);
    commandBuffer.addCompletedHandler([counter, label](CommandBuffer& done) {
        if (done.status() != CommandBufferStatus::completed) return;
        std::uint32_t render = 0, present = 0;
        std::memcpy(&render, counter->contents(), 4);
        std::memcpy(&present, static_cast<const char*>(counter->contents()) + kPresentCounterOffset, 4);
        PartialRedrawTotals copy;
        {
            std::lock_guard guard(totalsLock());
            auto& t = totals();
            ++t.verifiedFrames;
            if (render + present > 0) {
                ++t.verifiedDiffered;
                t.differingTexels += std::int64_t(render) + present;
            }
            copy = t;
        }
        if (render + present > 0)
            logAndEcho("[NativeOverlay/verify] " + label + " MISMATCH frame " + std::to_string(copy.verifiedFrames) +
                           ": " + std::to_string(render) + " render texels, " + std::to_string(present) +
                           " present texels differ from a full redraw",
                       Log::Level::error, true);
        if (copy.verifiedFrames % 300 == 0) {
            char pct[32];
            std::snprintf(pct, sizeof pct, "%.1f",
                          (copy.partialAreaSum + double(copy.fullFrames)) /
                              double(std::max<std::int64_t>(1, copy.fullFrames + copy.partialFrames +
                                                                   copy.unchangedFrames)) *
                              100);
            logAndEcho("[NativeOverlay/verify] " + std::to_string(copy.verifiedFrames) + " frames checked, " +
                           std::to_string(copy.verifiedDiffered) + " differed (" +
                           std::to_string(copy.differingTexels) + " texels) \u00B7 full " +
                           std::to_string(copy.fullFrames) + ", partial " + std::to_string(copy.partialFrames) +
                           ", unchanged " + std::to_string(copy.unchangedFrames) + ", " + pct + "% of pixels drawn",
                       Log::Level::info, true);
        }
    });
}

void NativeOverlayRenderer::logPartialStats() {
    const int total = partialFrames + fullFrames + unchangedFrames;
    if (total < 600) return;
    char text[512];
    const double average = partialFrames > 0 ? partialAreaSum / partialFrames * 100 : 0;
    std::snprintf(text, sizeof text,
                  "[NativeOverlay/partial] %s last %d frames: full %d, partial %d (avg %.1f%% of the frame), unchanged "
                  "%d \u2014 %.1f%% of the pixels a full redraw would draw%s",
                  labelFor(descriptor).c_str(), total, fullFrames, partialFrames, average, unchangedFrames,
                  (partialAreaSum + fullFrames) / total * 100, partialRedrawOff() ? " (FC_OVERLAY_PARTIAL_OFF)" : "");
    std::string message = text;
    if (fullFrames > total / 2) message += " | full because: " + fullReason.value_or("?");
    fullReason.reset();
    logAndEcho(message, Log::Level::default_, isSelfTestRun());
    partialFrames = fullFrames = unchangedFrames = 0;
    partialAreaSum = 0;
}
