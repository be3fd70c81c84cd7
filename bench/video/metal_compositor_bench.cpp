// One 1080p program frame on the GPU compositor: a camera frame and an
// overlay surface composited into a pooled frame and read back into it (as
// BGRA, or as the NV12 picture the encoder takes, or not at all: the
// composite alone). The budget is one frame period at 30 fps (33.3 ms).
#include <benchmark/benchmark.h>

#include "bench/process_cpu.h"
#include "platform/surface/surface.h"
#include "video/compositor/metal_compositor.h"

namespace {

std::shared_ptr<platform::surface::Surface> filled(std::uint32_t w, std::uint32_t h, bool overlay) {
    auto surface = *platform::surface::Surface::create(w, h, platform::surface::PixelFormat::bgra);
    std::uint8_t* data = surface->beginWrite();
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = data + (std::size_t(y) * w + x) * 4;
            bool panel = overlay && y > h * 3 / 4;
            p[0] = overlay ? (panel ? 60 : 0) : std::uint8_t(x);
            p[1] = overlay ? (panel ? 40 : 0) : std::uint8_t(y);
            p[2] = overlay ? (panel ? 20 : 0) : 128;
            p[3] = overlay ? (panel ? 200 : 0) : 255;
        }
    surface->endWrite();
    return surface;
}

enum class ReadBack { bgra, planar, none };

void compositeWithReadback(benchmark::State& state, bool graded, ReadBack readBack = ReadBack::bgra) {
    auto compositor = video::MetalCompositor::create({});
    if (!compositor) {
        state.SkipWithError("no GL device");
        return;
    }
    auto camera = filled(1920, 1080, false);
    auto overlay = filled(1920, 1080, true);
    video::CamGrade grade = video::CamGrade::neutral();
    if (graded) {
        grade.enabled = 1;
        grade.sharpen = 0.4f;
        grade.denoise = 0.5f;
    }
    // The pool, the output textures and the pipelines are made on the first frame.
    for (int i = 0; i < 3; ++i) compositor->composite(camera, overlay, false, grade, 1920, 1080);
    const double cpu = processCpuSeconds();
    for (auto _ : state) {
        // A new camera frame each tick, as a live source publishes one.
        camera->endWrite();
        auto frame = compositor->composite(camera, overlay, false, grade, 1920, 1080);
        if (!frame) {
            state.SkipWithError("composite failed");
            return;
        }
        if (readBack == ReadBack::bgra) benchmark::DoNotOptimize(frame->front().data[0]);
        if (readBack == ReadBack::planar) {
            auto planar = compositor->planarFrame(frame);
            if (!planar) {
                state.SkipWithError("no NV12 picture");
                return;
            }
            benchmark::DoNotOptimize(planar->front().data[0]);
        }
    }
    // The rasteriser's threads included.
    state.counters["process_cpu_ms"] =
        benchmark::Counter((processCpuSeconds() - cpu) * 1e3, benchmark::Counter::kAvgIterations);
}

void BM_Composite1080pReadBack(benchmark::State& state) { compositeWithReadback(state, false); }
void BM_Composite1080pGradedReadBack(benchmark::State& state) { compositeWithReadback(state, true); }
void BM_Composite1080pPlanarReadBack(benchmark::State& state) { compositeWithReadback(state, false, ReadBack::planar); }
void BM_Composite1080pWithoutReadBack(benchmark::State& state) { compositeWithReadback(state, false, ReadBack::none); }

BENCHMARK(BM_Composite1080pReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5);
BENCHMARK(BM_Composite1080pGradedReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5);
BENCHMARK(BM_Composite1080pPlanarReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5);
BENCHMARK(BM_Composite1080pWithoutReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5);

}  // namespace
