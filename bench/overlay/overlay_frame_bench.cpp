// One forced frame of an empty landscape overlay: clear of the 2x render
// target, linear-light downsample into the 1920x1080 present surface and
// the readback into the shared surface. The frame budget is 33 ms.
#include <benchmark/benchmark.h>

#include "overlay/renderer/native_overlay_renderer.h"

static void BM_EmptyOverlayFullRedraw(benchmark::State& state) {
    NativeOverlayRenderer::Options options;
    options.programWidth = 1920;
    auto renderer = NativeOverlayRenderer::create(OverlayDescriptor{}, 2, 60.0, true, options);
    if (!renderer) {
        state.SkipWithError("no overlay renderer (no GPU context)");
        return;
    }
    renderer->renderingPaused = true;  // the clock stays out of the way
    renderer->displayLink->pause();
    for (auto _ : state) renderer->tick(true);
    renderer->teardown();
}
BENCHMARK(BM_EmptyOverlayFullRedraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
