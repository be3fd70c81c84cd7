// Muxing throughput of a 6 Mbit/s, 30 fps program with 128 kbit/s AAC: one
// second of access units per iteration; bytes processed = elementary bytes in.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "video/codecs/mpegts/mpegts_muxer.h"

namespace {

struct Program {
    std::vector<std::vector<std::uint8_t>> video;  // 30 frames, a keyframe first
    std::vector<std::vector<std::uint8_t>> audio;  // 47 AAC frames
    std::size_t bytes = 0;
};

Program oneSecond() {
    std::mt19937 random(1);
    Program p;
    const std::size_t bitsPerSecond = 6'000'000;
    const std::size_t keyframe = bitsPerSecond / 8 / 6;  // a sixth of the second's bytes
    const std::size_t other = (bitsPerSecond / 8 - keyframe) / 29;
    for (int i = 0; i < 30; ++i) {
        std::vector<std::uint8_t> au(i == 0 ? keyframe : other);
        for (auto& b : au) b = static_cast<std::uint8_t>(random());
        p.bytes += au.size();
        p.video.push_back(std::move(au));
    }
    for (int i = 0; i < 47; ++i) {
        std::vector<std::uint8_t> frame(341, 0x5A);
        p.bytes += frame.size();
        p.audio.push_back(std::move(frame));
    }
    return p;
}

void BM_MuxSixMegabitProgram(benchmark::State& state) {
    const Program program = oneSecond();
    video::MPEGTSMuxer muxer;
    muxer.enableAudio();
    std::int64_t second = 0;
    std::size_t out = 0;
    for (auto _ : state) {
        std::size_t a = 0;
        for (int i = 0; i < 30; ++i) {
            const auto t = video::MediaTime::make(second * 90000 + i * 3000, 90000);
            auto bytes = muxer.muxVideo(program.video[i], t, i == 0);
            out += bytes.size();
            benchmark::DoNotOptimize(bytes.data());
            while (a < program.audio.size() && a * 1920 <= static_cast<std::size_t>(i) * 3000) {
                auto audio = muxer.muxAudio(
                    program.audio[a],
                    video::MediaTime::make(second * 48000 + static_cast<std::int64_t>(a) * 1024, 48000));
                out += audio.size();
                ++a;
            }
        }
        ++second;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.bytes));
    state.counters["ts_overhead_%"] =
        100.0 * (static_cast<double>(out) / static_cast<double>(state.iterations() * program.bytes) - 1.0);
}
BENCHMARK(BM_MuxSixMegabitProgram)->Unit(benchmark::kMillisecond);

}  // namespace
