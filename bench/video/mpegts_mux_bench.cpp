// Muxing throughput of a 6 Mbit/s, 30 fps program with 128 kbit/s AAC: one
// second of access units per iteration; bytes processed = elementary bytes in.
// The same access units go through libavformat's mpegts muxer for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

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
        // An access unit delimiter first, as the encoder's Annex-B output has.
        const std::uint8_t aud[] = {0, 0, 0, 1, 0x09, 0xF0};
        std::copy(std::begin(aud), std::end(aud), au.begin());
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

// libavformat writes into a discarding I/O context; it gets the AAC
// configuration as extradata so that it adds the ADTS headers, as ours does.
int countBytes(void* opaque, std::uint8_t*, int size) {
    *static_cast<std::size_t*>(opaque) += static_cast<std::size_t>(size);
    return size;
}

void BM_LibavformatMuxSixMegabitProgram(benchmark::State& state) {
    const Program program = oneSecond();
    std::size_t out = 0;
    AVFormatContext* format = nullptr;
    avformat_alloc_output_context2(&format, nullptr, "mpegts", nullptr);
    constexpr int ioSize = 64 * 1024;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ioSize));
    format->pb = avio_alloc_context(ioBuffer, ioSize, 1, &out, nullptr, countBytes, nullptr);
    AVStream* video = avformat_new_stream(format, nullptr);
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_H264;
    video->codecpar->width = 1920;
    video->codecpar->height = 1080;
    video->time_base = {1, 90000};
    AVStream* audio = avformat_new_stream(format, nullptr);
    audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    audio->codecpar->codec_id = AV_CODEC_ID_AAC;
    audio->codecpar->sample_rate = 48000;
    av_channel_layout_default(&audio->codecpar->ch_layout, 2);
    const std::uint8_t aacLowComplexity48kStereo[] = {0x11, 0x90};
    audio->codecpar->extradata = static_cast<std::uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy(std::begin(aacLowComplexity48kStereo), std::end(aacLowComplexity48kStereo), audio->codecpar->extradata);
    audio->codecpar->extradata_size = 2;
    audio->time_base = {1, 48000};
    if (avformat_write_header(format, nullptr) < 0) {
        state.SkipWithError("libavformat refused the program");
        return;
    }
    AVPacket* packet = av_packet_alloc();
    const auto write = [&](const std::vector<std::uint8_t>& data, int stream, std::int64_t pts, bool key) {
        av_new_packet(packet, static_cast<int>(data.size()));
        std::copy(data.begin(), data.end(), packet->data);
        packet->stream_index = stream;
        packet->pts = packet->dts = pts;
        packet->flags = key ? AV_PKT_FLAG_KEY : 0;
        av_write_frame(format, packet);
        av_packet_unref(packet);
    };
    std::int64_t second = 0;
    for (auto _ : state) {
        std::size_t a = 0;
        for (int i = 0; i < 30; ++i) {
            write(program.video[i], video->index, (second * 90000 + i * 3000) *
                                                      video->time_base.den / 90000 / video->time_base.num,
                  i == 0);
            while (a < program.audio.size() && a * 1920 <= static_cast<std::size_t>(i) * 3000) {
                write(program.audio[a], audio->index,
                      (second * 48000 + static_cast<std::int64_t>(a) * 1024) * audio->time_base.den / 48000 /
                          audio->time_base.num,
                      true);
                ++a;
            }
        }
        ++second;
    }
    av_write_trailer(format);
    av_packet_free(&packet);
    av_freep(&format->pb->buffer);
    avio_context_free(&format->pb);
    avformat_free_context(format);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.bytes));
    state.counters["ts_overhead_%"] =
        100.0 * (static_cast<double>(out) / static_cast<double>(state.iterations() * program.bytes) - 1.0);
}
BENCHMARK(BM_LibavformatMuxSixMegabitProgram)->Unit(benchmark::kMillisecond);

}  // namespace
