// Forced full redraws of a landscape overlay at the default render scale (2:
// a 3840x2160 target downsampled into the 1920x1080 present surface) and at
// render scale 1, read back into the shared surfaces; and a frame with 500
// solid quads and 200 text sprites. The frame budget is 33 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "overlay/engine/metal_render_context.h"
#include "overlay/engine/text_renderer.h"
#include "bench/process_cpu.h"
#include "overlay/renderer/native_overlay_renderer.h"

namespace {

struct Vertex {
    float x, y, u, v, r, g, b, a;
};

void pushQuad(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, float r, float g, float b, float a) {
    auto v = [&](float x, float y, float u, float w) { return Vertex{x, y, u, w, r * a, g * a, b * a, a}; };
    out.insert(out.end(), {v(x0, y0, 0, 0), v(x1, y0, 1, 0), v(x0, y1, 0, 1), v(x1, y0, 1, 0), v(x1, y1, 1, 1),
                           v(x0, y1, 0, 1)});
}

// The ticks, with the whole process's CPU per frame beside the wall time:
// most of a frame's work runs on the rasteriser's threads.
void runTicks(benchmark::State& state, NativeOverlayRenderer& renderer, bool force) {
    const double cpu = processCpuSeconds();
    for (auto _ : state) renderer.tick(force);
    state.counters["process_cpu_ms"] =
        benchmark::Counter((processCpuSeconds() - cpu) * 1e3, benchmark::Counter::kAvgIterations);
}

std::shared_ptr<NativeOverlayRenderer> makeRenderer(int supersample, NativeOverlayRenderer::Options options = {}) {
    options.programWidth = 1920;
    auto renderer = NativeOverlayRenderer::create(OverlayDescriptor{}, supersample, 60.0, true, options);
    if (renderer) {
        renderer->renderingPaused = true;  // the clock stays out of the way
        renderer->displayLink->pause();
    }
    return renderer;
}

// The 500 quads and 200 sprites of the busy frame, each its own draw as the
// overlay's graphics issue them.
struct BusyScene {
    std::shared_ptr<TextRenderer> text;
    std::vector<TextRenderer::CachedGlyph> glyphs;

    void draw(NativeOverlayRenderer& r, OverlayEncoder& e) {
        const float size[2] = {float(r.context->logicalWidth), float(r.context->logicalHeight)};
        std::vector<Vertex> v;
        for (int i = 0; i < 500; ++i) {
            const float x = float((i * 37) % 1880), y = float((i * 53) % 1040);
            v.clear();
            pushQuad(v, x, y, x + 40, y + 24, float(i % 7) / 7, 0.4f, 0.8f, 0.85f);
            e.setRenderPipelineState(r.solidPSO);
            e.setVertexBytes(v.data(), v.size() * sizeof v[0], 0);
            e.setVertexBytes(size, sizeof size, 1);
            e.drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, 6);
        }
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const auto& g = glyphs[i];
            const float x = float((i * 97) % 1700), y = float((i * 29) % 1000);
            v.clear();
            pushQuad(v, x, y, x + float(g.width), y + float(g.height), 1, 1, 1, 1);
            e.setRenderPipelineState(r.texturedPSO);
            e.setVertexBytes(v.data(), v.size() * sizeof v[0], 0);
            e.setVertexBytes(size, sizeof size, 1);
            e.setFragmentTexture(g.texture, 0);
            e.drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, 6);
        }
    }
};

void BM_EmptyOverlayFullRedraw(benchmark::State& state) {
    auto renderer = makeRenderer(int(state.range(0)));
    if (!renderer) return state.SkipWithError("no overlay renderer (no GPU context)");
    runTicks(state, *renderer, true);
    renderer->teardown();
}

void BM_BusyOverlayFullRedraw(benchmark::State& state) {
    auto scene = std::make_shared<BusyScene>();
    NativeOverlayRenderer::Options options;
    options.drawScene = [scene](NativeOverlayRenderer& r, OverlayEncoder& e) { scene->draw(r, e); };
    auto renderer = makeRenderer(int(state.range(0)), options);
    if (!renderer) return state.SkipWithError("no overlay renderer (no GPU context)");
    scene->text = TextRenderer::create(renderer->context->device, MetalRenderContext::textRenderScale());
    for (int i = 0; i < 200; ++i) {
        TextRenderer::Key key;
        key.text = "PLAYER " + std::to_string(i) + " $" + std::to_string(1000 + i * 25);
        key.fontSize = 22;
        auto glyph = scene->text->texture(key, true, false);
        if (!glyph) return state.SkipWithError("a text sprite could not be made (font missing?)");
        scene->glyphs.push_back(*glyph);
    }
    runTicks(state, *renderer, true);
    renderer->teardown();
}

// Unchanged frames after the first: compared, skipped, nothing read back.
void BM_BusyOverlayUnchangedFrame(benchmark::State& state) {
    auto scene = std::make_shared<BusyScene>();
    NativeOverlayRenderer::Options options;
    options.drawScene = [scene](NativeOverlayRenderer& r, OverlayEncoder& e) { scene->draw(r, e); };
    auto renderer = makeRenderer(2, options);
    if (!renderer) return state.SkipWithError("no overlay renderer (no GPU context)");
    renderer->renderingPaused = false;  // unforced ticks run; the clock stays paused
    renderer->tick(true);
    runTicks(state, *renderer, false);
    renderer->teardown();
}

}  // namespace

BENCHMARK(BM_EmptyOverlayFullRedraw)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BusyOverlayFullRedraw)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BusyOverlayUnchangedFrame)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);
