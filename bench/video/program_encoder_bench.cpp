// The program encoder at 1920x1080: one frame through the H.264 session
// (median against the 33 ms frame budget), and the whole path from a BGRA
// surface to transport-stream bytes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/video/program_bench_frames.h"
#include "platform/surface/surface.h"
#include "video/codecs/colour/bt709_yuv420.h"
#include "video/codecs/encoder/hevc_stream_track.h"
#include "video/codecs/encoder/video_compression_session.h"
#include "video/codecs/mpegts/mpegts_muxer.h"

namespace {

using namespace program_bench;

void BM_EncodeFrame1080p(benchmark::State& state) {
    const auto frames = patternFrames();
    std::size_t bytes = 0;
    auto session = programSession([&](const video::EncodedSample& sample) { bytes += sample.data.size(); });
    std::int64_t n = 0;
    for (auto _ : state) {
        session->encodeFrame(*frames[n % kPatternFrames], video::MediaTime::make(n * 3000, 90000), false);
        ++n;
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(std::max<std::int64_t>(n, 1));
}
BENCHMARK(BM_EncodeFrame1080p)->Unit(benchmark::kMillisecond)->MinTime(3)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_SurfaceToTransportStream1080p(benchmark::State& state) {
    const auto frames = patternFrames();
    video::MPEGTSMuxer muxer;
    muxer.enableAudio();
    std::size_t tsBytes = 0;
    auto session = programSession([&](const video::EncodedSample& sample) {
        const bool key = video::isKeyframeSample(sample);
        const auto au = video::annexBAccessUnit(sample, key);
        tsBytes += muxer.muxVideo(au, sample.pts, key).size();
    });
    std::int64_t n = 0;
    for (auto _ : state) {
        session->encodeFrame(*frames[n % kPatternFrames], video::MediaTime::make(n * 3000, 90000), n % 60 == 0);
        ++n;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(tsBytes));
}
BENCHMARK(BM_SurfaceToTransportStream1080p)->Unit(benchmark::kMillisecond)->MinTime(3)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// The encoder's colour conversion of one 1080p BGRA frame to NV12, on one
// thread and on the real-time encoder's band threads.
void BM_ConvertFrameToNV12_1080p(benchmark::State& state) {
    const auto frames = patternFrames();
    std::vector<std::uint8_t> luma(std::size_t(kWidth) * kHeight), chroma(luma.size() / 2);
    const auto planes = video::colour::Yuv420Planes::nv12(luma.data(), kWidth, chroma.data(), kWidth);
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto& frame = *frames[n++ % kPatternFrames];
        const auto view = frame.front();
        video::colour::bgraToYuv420({frame.planeData(view, 0), frame.plane(0).bytesPerRow, kWidth, kHeight}, planes,
                                    static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(luma.data());
    }
}
BENCHMARK(BM_ConvertFrameToNV12_1080p)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
