// The whole program output tick at 1920x1080: the compositor's tick (camera
// frame under a full-frame overlay, on the GPU when one answers, llvmpipe
// here, and on the CPU safety net), then the H.264 encode of the frame it
// produced and its packing into MPEG-TS on the encode thread, overlapping
// the next tick's composite as the program runs. The counter budget_share is the time per tick over the
// 33.3 ms frame period of 30 fps.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/process_cpu.h"
#include "bench/video/program_bench_frames.h"
#include "platform/dispatch/main_queue.h"
#include "platform/surface/surface.h"
#include "video/codecs/encoder/hevc_stream_track.h"
#include "video/codecs/encoder/video_compression_session.h"
#include "video/codecs/mpegts/mpegts_muxer.h"
#include "video/compositor/metal_compositor.h"
#include "video/compositor/video_compositor.h"

namespace {

using namespace program_bench;

// A broadcast overlay: clear, with an opaque lower-third panel.
std::shared_ptr<platform::image::BgraImage> overlayImage() {
    auto image = std::make_shared<platform::image::BgraImage>();
    image->width = kWidth;
    image->height = kHeight;
    image->pixels.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    for (int y = kHeight * 3 / 4; y < kHeight - 40; ++y)
        for (int x = 120; x < kWidth - 120; ++x) {
            std::uint8_t* px = image->row(y) + x * 4;
            px[0] = 40, px[1] = 30, px[2] = 20, px[3] = 255;
        }
    return image;
}

void outputTick(benchmark::State& state, bool gpu) {
    platform::dispatch::MainQueue::adoptCurrentThread();
    VideoCompositor::setBroadcastResolutionSettingMirror("1920x1080");
    VideoCompositor::resetProgramFormatCacheForTesting();
    std::unique_ptr<video::MetalCompositor> metal;
    if (gpu) {
        metal = video::MetalCompositor::create(video::MetalCompositor::Options{});
        if (!metal) {
            state.SkipWithError("no GL device");
            return;
        }
    }
    VideoCompositor::Environment env;
    env.runTimers = false;
    env.useNativeOverlayForBroadcast = false;
    env.pipePath = "/nonexistent/fc-bench-pipe";
    auto* metalRaw = metal.get();
    if (gpu) env.gpuCompositor = [metalRaw] { return metalRaw; };
    auto compositor = VideoCompositor::create(env);
    compositor->setOutputConsumerForTesting(true);
    compositor->publishOverlayImage(overlayImage());

    video::MPEGTSMuxer muxer;
    muxer.enableAudio();
    std::size_t tsBytes = 0;
    auto session = programSession([&](const video::EncodedSample& sample) {
        const bool key = video::isKeyframeSample(sample);
        tsBytes += muxer.muxVideo(video::annexBAccessUnit(sample, key), sample.pts, key).size();
    });
    // The encode runs where the program's encoder runs it: on the encode
    // thread, with the frame the encoder is handed, while the next tick composes.
    std::int64_t encoded = 0;  // encode thread only
    compositor->setEncoderFrameObserverForTesting([&](const PixelBufferRef& frame, video::MediaTime) {
        session->encodeFrame(*frame, video::MediaTime::make(encoded * (90000 / kFps), 90000), encoded % 60 == 0);
        ++encoded;
    });
    std::vector<PixelBufferRef> frames;
    for (int i = 0; i < kPatternFrames; ++i) frames.push_back(patternFrame(i));

    std::int64_t n = 0;
    const double cpu = processCpuSeconds();
    for (auto _ : state) {
        compositor->setLatestVideoBufferForTest(frames[static_cast<std::size_t>(n % kPatternFrames)]);
        compositor->tickWithoutWaitingForEncodeForTest();
        ++n;
    }
    compositor->drainEncodesForTest();
    // Every thread's CPU per tick: the rasteriser's, the encoder's slices, the conversion bands.
    state.counters["process_cpu_ms"] =
        benchmark::Counter((processCpuSeconds() - cpu) * 1e3, benchmark::Counter::kAvgIterations);
    const auto stats = compositor->tickStats();
    state.counters["cpu_composites"] = static_cast<double>(stats.cpuComposites);
    state.counters["ts_bytes_per_frame"] = static_cast<double>(tsBytes) / static_cast<double>(std::max<std::int64_t>(n, 1));
    // (seconds per tick) / (1 / fps): the share of the frame period one tick takes.
    state.counters["budget_share"] =
        benchmark::Counter(1.0 / kFps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    compositor->setEncoderFrameObserverForTesting(nullptr);
    platform::dispatch::MainQueue::drain();
}

void BM_OutputTick1080p30_GPU(benchmark::State& state) { outputTick(state, true); }
void BM_OutputTick1080p30_CPU(benchmark::State& state) { outputTick(state, false); }

BENCHMARK(BM_OutputTick1080p30_GPU)->Unit(benchmark::kMillisecond)->MinTime(3)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_OutputTick1080p30_CPU)->Unit(benchmark::kMillisecond)->MinTime(3)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace
