// The program encoder at 1920x1080: one frame through the H.264 session
// (median against the 33 ms frame budget), and the whole path from a BGRA
// surface to transport-stream bytes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/surface/surface.h"
#include "video/codecs/encoder/hevc_stream_track.h"
#include "video/codecs/encoder/video_compression_session.h"
#include "video/codecs/mpegts/mpegts_muxer.h"

namespace {

std::shared_ptr<platform::surface::Surface> movingPattern(int frame) {
    static auto surface = *platform::surface::Surface::create(1920, 1080, platform::surface::PixelFormat::bgra);
    std::uint8_t* p = surface->beginWrite();
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            std::uint8_t* px = p + (static_cast<std::size_t>(y) * 1920 + x) * 4;
            px[0] = static_cast<std::uint8_t>(x + frame * 4);
            px[1] = static_cast<std::uint8_t>(y + frame * 2);
            px[2] = static_cast<std::uint8_t>((x ^ y) + frame);
            px[3] = 255;
        }
    surface->endWrite();
    return surface;
}

std::unique_ptr<video::VideoCompressionSession> programSession(video::VideoCompressionSession::OutputHandler handler) {
    auto session = *video::VideoCompressionSession::create(1920, 1080, video::VideoCodec::h264, std::move(handler));
    session->setRealTime(true);
    session->setProfileHigh();
    session->setExpectedFrameRate(30);
    session->setMaxKeyFrameInterval(60);
    session->setAllowFrameReordering(false);
    session->setAverageBitRate(6'000'000);
    session->setDataRateLimits(7'000'000 / 8, 1.0);
    session->setQuality(0.95);
    session->setColorBT709();
    session->prepareToEncodeFrames();
    return session;
}

constexpr int kPatternFrames = 8;

void BM_EncodeFrame1080p(benchmark::State& state) {
    std::vector<std::shared_ptr<platform::surface::Surface>> frames;
    for (int i = 0; i < kPatternFrames; ++i) {
        auto s = *platform::surface::Surface::create(1920, 1080, platform::surface::PixelFormat::bgra);
        auto src = movingPattern(i);
        std::uint8_t* dst = s->beginWrite();
        src->copyFrame(dst);
        s->endWrite();
        frames.push_back(s);
    }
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
    std::vector<std::shared_ptr<platform::surface::Surface>> frames;
    for (int i = 0; i < kPatternFrames; ++i) {
        auto s = *platform::surface::Surface::create(1920, 1080, platform::surface::PixelFormat::bgra);
        auto src = movingPattern(i);
        std::uint8_t* dst = s->beginWrite();
        src->copyFrame(dst);
        s->endWrite();
        frames.push_back(s);
    }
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

}  // namespace
