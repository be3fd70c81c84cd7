// The H.264 session decoded back by libavcodec: no reordering, IDR on the
// interval and on request, parameter sets once before each IDR, BT.709.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <cstring>

#include "platform/surface/surface.h"
#include "video/codecs/encoder/hevc_stream_track.h"
#include "video/codecs/encoder/video_compression_session.h"

namespace video {
namespace {

std::shared_ptr<platform::surface::Surface> solidBGRA(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    auto surface = *platform::surface::Surface::create(w, h, platform::surface::PixelFormat::bgra);
    std::uint8_t* p = surface->beginWrite();
    for (int i = 0; i < w * h; ++i) {
        p[4 * i] = b;
        p[4 * i + 1] = g;
        p[4 * i + 2] = r;
        p[4 * i + 3] = 255;
    }
    surface->endWrite();
    return surface;
}

std::vector<int> nalTypes(const std::vector<std::uint8_t>& au) {
    std::vector<int> types;
    for (std::size_t i = 0; i + 3 < au.size(); ++i) {
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) {
            types.push_back(au[i + 3] & 0x1F);
            i += 3;
        }
    }
    return types;
}

struct Decoded {
    int y = -1;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    int frames = 0;
};

Decoded decodeAll(const std::vector<std::vector<std::uint8_t>>& units) {
    Decoded out;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(c, frame) == 0) {
            out.frames += 1;
            out.y = frame->data[0][(frame->height / 2) * frame->linesize[0] + frame->width / 2];
            out.primaries = frame->color_primaries;
            out.matrix = frame->colorspace;
        }
    };
    for (const auto& unit : units) {
        av_new_packet(pkt, static_cast<int>(unit.size()));
        std::memcpy(pkt->data, unit.data(), unit.size());
        EXPECT_EQ(avcodec_send_packet(c, pkt), 0);
        av_packet_unref(pkt);
        drain();
    }
    avcodec_send_packet(c, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    return out;
}

TEST(VideoCompressionSession, KeyframesParameterSetsAndColourDecodeBack) {
    std::vector<EncodedSample> samples;
    auto session = *VideoCompressionSession::create(320, 180, VideoCodec::h264,
                                                    [&](const EncodedSample& s) { samples.push_back(s); });
    session->setRealTime(true);
    session->setProfileHigh();
    session->setExpectedFrameRate(30);
    session->setMaxKeyFrameInterval(60);
    session->setAllowFrameReordering(false);
    session->setAverageBitRate(2'000'000);
    session->setDataRateLimits(2'000'000 * 7 / 6 / 8, 1.0);
    session->setQuality(0.95);
    session->setColorBT709();
    ASSERT_EQ(session->prepareToEncodeFrames(), 0);
    auto red = solidBGRA(320, 180, 0, 0, 255);
    for (int i = 0; i < 130; ++i) {
        const std::size_t before = samples.size();
        ASSERT_EQ(session->encodeFrame(*red, MediaTime::make(i * 3000, 90000), i == 25), 0);
        // Real time without reordering: each frame comes out before the call returns.
        ASSERT_EQ(samples.size(), before + 1) << "frame " << i;
    }
    std::vector<std::vector<std::uint8_t>> stream;
    std::vector<int> keyframes;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].pts.value, static_cast<std::int64_t>(i) * 3000) << "DTS = PTS, in order";
        const bool key = isKeyframeSample(samples[i]);
        if (key) keyframes.push_back(static_cast<int>(i));
        const auto au = annexBAccessUnit(samples[i], key);
        const auto types = nalTypes(au);
        const bool idr = std::count(types.begin(), types.end(), 5) > 0;
        EXPECT_EQ(idr, key) << i;
        EXPECT_EQ(std::count(types.begin(), types.end(), 7), key ? 1 : 0) << "one SPS per IDR, frame " << i;
        EXPECT_EQ(std::count(types.begin(), types.end(), 8), key ? 1 : 0) << "one PPS per IDR, frame " << i;
        if (key) {
            EXPECT_EQ(types[0], 7);
            EXPECT_EQ(types[1], 8);
        }
        stream.push_back(au);
    }
    EXPECT_EQ(keyframes, (std::vector<int>{0, 25, 85})) << "IDR at 0, on the forced frame, then every 60";
    const Decoded decoded = decodeAll(stream);
    EXPECT_EQ(decoded.frames, 130);
    EXPECT_NEAR(decoded.y, 63, 3) << "pure red in BT.709 limited range";
    EXPECT_EQ(decoded.primaries, AVCOL_PRI_BT709);
    EXPECT_EQ(decoded.matrix, AVCOL_SPC_BT709);
}

TEST(VideoCompressionSession, RateChangesReachARunningEncoder) {
    auto session = *VideoCompressionSession::create(320, 180, VideoCodec::h264, [](const EncodedSample&) {});
    session->setAverageBitRate(2'000'000);
    ASSERT_EQ(session->prepareToEncodeFrames(), 0);
    auto grey = solidBGRA(320, 180, 128, 128, 128);
    ASSERT_EQ(session->encodeFrame(*grey, MediaTime::make(0, 90000), false), 0);
    EXPECT_EQ(session->setAverageBitRate(5'000'000), 0);
    EXPECT_EQ(session->setDataRateLimits(700'000, 1.0), 0);
    EXPECT_EQ(session->averageBitRate(), 5'000'000);
    EXPECT_EQ(session->maxRate(), 5'600'000);
    ASSERT_EQ(session->encodeFrame(*grey, MediaTime::make(3000, 90000), false), 0);
    EXPECT_EQ(session->setAverageBitRate(0), AVERROR(EINVAL));
}

TEST(VideoCompressionSession, RejectsOddSizes) {
    EXPECT_FALSE(VideoCompressionSession::create(321, 180, VideoCodec::h264, nullptr));
    EXPECT_FALSE(VideoCompressionSession::create(0, 180, VideoCodec::h264, nullptr));
}

TEST(HEVCStreamTrack, HevcTrackDeliversKeyframeWithParameterSetsFirst) {
    std::vector<std::pair<std::vector<std::uint8_t>, bool>> units;
    HEVCStreamTrack track(HEVCStreamTrack::Kind::hevc, 320, 180, 30, 1'000'000,
                          [&](std::vector<std::uint8_t> data, MediaTime, bool key) { units.emplace_back(data, key); });
    ASSERT_TRUE(track.start());
    auto grey = solidBGRA(320, 180, 90, 90, 90);
    for (int i = 0; i < 5; ++i) track.encode(*grey, MediaTime::make(i * 3000, 90000), i == 0);
    track.stop();
    ASSERT_FALSE(units.empty());
    EXPECT_TRUE(units[0].second);
    // HEVC NAL type in bits 1..6 of the first byte: VPS = 32 first.
    ASSERT_GE(units[0].first.size(), 5u);
    EXPECT_EQ((units[0].first[4] >> 1) & 0x3F, 32);
}

}  // namespace
}  // namespace video
