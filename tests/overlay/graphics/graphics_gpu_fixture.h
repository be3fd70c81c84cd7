#pragma once
// A small overlay target (640 × 360 presented, drawn at twice that) with the
// overlay pipelines a Draw needs, rendered on the real GPU path and read back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "overlay/board/overlay_shader_prelude.h"
#include "overlay/engine/metal_render_context.h"
#include "overlay/engine/skin_palette.h"
#include "overlay/graphics/draw.h"
#include "overlay/renderer/native_overlay_renderer.h"
#include "platform/gpu/command_buffer.h"
#include "platform/gpu/device.h"
#include "tests/overlay/renderer/overlay_gpu_fixture.h"

namespace graphics_test {

using namespace platform::gpu;

struct Target {
    std::shared_ptr<MetalRenderContext> ctx;
    Draw::PSO solid, textured, sdf, shadow, styled;
    std::shared_ptr<TextRenderer> text;

    static std::unique_ptr<Target> make(int width = 640, int height = 360) {
        auto t = std::make_unique<Target>();
        t->ctx = MetalRenderContext::create(width, height, 2, 1, NativeOverlayRenderer::shaderSource(2, 1, {}));
        if (!t->ctx) return nullptr;
        auto pso = [&](const char* fragment) -> Draw::PSO {
            RenderPipelineDescriptor d;
            d.label = fragment;
            d.vertexFunction = t->ctx->library->makeFunction("quadVertex");
            d.fragmentFunction = t->ctx->library->makeFunction(fragment);
            d.vertexLayout = {{{0, VertexFormat::float2, 0}, {1, VertexFormat::float2, 8}, {2, VertexFormat::float4, 16}}, 32};
            d.colorAttachment = overlay::board::premultipliedBlendAttachment(t->ctx->pixelFormat);
            auto made = t->ctx->device->makeRenderPipelineState(d);
            return made ? *made : nullptr;
        };
        t->solid = pso("solidFragment");
        t->textured = pso("texturedFragment");
        t->sdf = pso("sdfRoundedRectFragment");
        t->shadow = pso("shadowRoundedRectFragment");
        t->styled = pso("sdfPlateStyledFragment");
        t->text = TextRenderer::create(t->ctx->device, 2);
        return t;
    }

    Draw drawFor(OverlayEncoder& e) const {
        Draw d;
        d.enc = &e;
        d.size = {float(ctx->renderWidth), float(ctx->renderHeight)};
        d.s = Draw::designScale(d.size[0], d.size[1]);
        d.solid = solid, d.textured = textured, d.sdf = sdf, d.shadow = shadow, d.styled = styled;
        d.text = text;
        return d;
    }

    // Clears to the colour, draws the scene and reads the presented frame back.
    platform::image::BgraImage render(const std::function<void(Draw&)>& scene,
                                      std::array<double, 4> clear = {0.06, 0.08, 0.1, 1}) {
        auto buffer = ctx->commandQueue->makeCommandBuffer();
        RenderPassDescriptor pass;
        pass.colorAttachment = {ctx->renderTexture, 0, LoadAction::clear, StoreAction::store,
                                {clear[0], clear[1], clear[2], clear[3]}};
        DirectOverlayEncoder e(ctx->device, buffer->makeRenderCommandEncoder(pass));
        if (auto sampler = linearSampler()) e.setFragmentSamplerState(sampler, 0);
        Draw d = drawFor(e);
        scene(d);
        e.real().endEncoding();
        auto compute = buffer->makeComputeCommandEncoder();
        compute->setComputePipelineState(*ctx->device->makeComputePipelineState(
            *ctx->library->makeFunction("linearLightDownsample2x")));
        compute->setTexture(ctx->renderTexture, 0);
        compute->setTexture(ctx->presentTexture, 1);
        const uint32_t origin[2] = {0, 0}, limit[2] = {uint32_t(ctx->presentWidth()), uint32_t(ctx->presentHeight())},
                       carry = 0;
        compute->setBytes(origin, sizeof origin, 0);
        compute->setBytes(limit, sizeof limit, 1);
        compute->setBytes(&carry, sizeof carry, 2);
        compute->dispatchThreadgroups({(limit[0] + 7) / 8, (limit[1] + 7) / 8, 1});
        compute->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        EXPECT_EQ(buffer->status(), CommandBufferStatus::completed) << buffer->errorText();
        return overlay_test::readSurface(*ctx->presentPixelBuffer);
    }

    std::shared_ptr<SamplerState> linearSampler() {
        if (!sampler_) {
            SamplerDescriptor s;
            s.minFilter = s.magFilter = SamplerMinMagFilter::linear;
            sampler_ = ctx->device->makeSamplerState(s);
        }
        return sampler_;
    }
    std::shared_ptr<SamplerState> sampler_;
};

struct SkinScope {
    explicit SkinScope(OverlaySkin skin) { OverlaySkinSlot::setCurrent(skin); }
    ~SkinScope() { OverlaySkinSlot::setCurrent(OverlaySkin::standard); }
};

}  // namespace graphics_test
