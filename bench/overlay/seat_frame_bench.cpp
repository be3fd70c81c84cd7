// A full frame of a 9-seat double-board table (hole cards, plates, avatars'
// initials, stacks, names, the pot bar with both boards) drawn by the
// renderer's own passes at the default render scale, downsampled into the
// present surface and read back into memory. The frame budget is 33 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "overlay/engine/metal_render_context.h"
#include "overlay/engine/text_renderer.h"
#include "bench/process_cpu.h"
#include "overlay/renderer/native_overlay_renderer.h"

namespace {

RenderState nineSeatDoubleBoard() {
    RenderState state;
    state.publishedAt = 50;
    state.gameMode = "holdem_double";
    state.handPhase = "turn";
    state.pot = 48250;
    state.smallBlind = 100;
    state.bigBlind = 200;
    state.boards = {{"Ah", "Kd", "7c", "2s"}, {"Qh", "Jd", "7s", "9h"}};
    state.board = state.boards[0];
    const char* names[] = {"ANNA", "BENEDIKT", "CHIARA", "DMITRI", "EVELYN", "FARID", "GRETA", "HUGO", "IRIS"};
    const char* holes[][2] = {{"As", "Ks"}, {"Qc", "Qd"}, {"Jh", "Th"}, {"9c", "9d"}, {"8h", "7h"},
                              {"6s", "6d"}, {"5c", "4c"}, {"3h", "3d"}, {"2c", "2h"}};
    for (int i = 0; i < 9; ++i) {
        SeatInfo s;
        s.seatId = i + 1;
        s.name = names[i];
        s.stack = 10000 + 2500 * i;
        s.cards = {holes[i][0], holes[i][1]};
        s.inHand = s.handIsLive = true;
        s.winPercentage = 5 + i;
        s.winPercentageBoards = std::vector<double>{double(5 + i), double(12 - i)};
        state.seats.push_back(s);
    }
    state.dealerSeat = 3;
    return state;
}

void BM_NineSeatDoubleBoardFrame(benchmark::State& bench) {
    auto clock = std::make_shared<double>(1000);
    NativeOverlayRenderer::Options options;
    options.programWidth = 1920;
    options.clockPin = [clock] { return std::optional<double>(*clock); };
    auto renderer = NativeOverlayRenderer::create(OverlayDescriptor{}, MetalRenderContext::overlayRenderScale(), 30.0,
                                                  true, options);
    if (!renderer) return bench.SkipWithError("no overlay renderer (no GPU context)");
    renderer->teardown();
    renderer->renderStateBuffer.push(nineSeatDoubleBoard());
    std::this_thread::sleep_for(std::chrono::duration<double>(
        std::max(RenderStateBuffer::windowSeconds(), RenderStateBuffer::actionOnDelaySeconds()) + 0.02));
    renderer->tick(true);
    *clock = 1010;  // every entrance has ended; glyphs are rasterised before timing
    for (int i = 0; i < 400 && (i < 3 || renderer->textRenderer->hasPendingWork()); ++i) {
        renderer->tick(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto& present = *renderer->context->presentPixelBuffer;
    std::vector<std::uint8_t> pixels(present.frameBytes());
    const double cpu = processCpuSeconds();
    for (auto _ : bench) {
        renderer->tick(true);  // forced: the whole target is redrawn
        present.copyFrame(pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    // The whole process's CPU per frame: most of it is the rasteriser's threads.
    bench.counters["process_cpu_ms"] =
        benchmark::Counter((processCpuSeconds() - cpu) * 1e3, benchmark::Counter::kAvgIterations);
    renderer->teardown();
}

}  // namespace

BENCHMARK(BM_NineSeatDoubleBoardFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);
