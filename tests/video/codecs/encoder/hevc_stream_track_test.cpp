// The second video track on its own: rate ceilings of both kinds, the
// keyframe interval of 2 x fps + 1 frames with the first frame always a
// keyframe, forced keyframes from the main encoder, parameter sets in front
// of keyframes only, and no output before the start or after the stop.
#include <gtest/gtest.h>

#include "platform/surface/surface.h"
#include "video/codecs/encoder/hevc_stream_track.h"

namespace video {
namespace {

using Kind = HEVCStreamTrack::Kind;

std::shared_ptr<platform::surface::Surface> greyFrame(int w, int h, std::uint8_t level) {
    auto surface = *platform::surface::Surface::create(w, h, platform::surface::PixelFormat::bgra);
    std::uint8_t* p = surface->beginWrite();
    for (int i = 0; i < w * h; ++i) {
        p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = static_cast<std::uint8_t>(level + (i % 7));
        p[4 * i + 3] = 255;
    }
    surface->endWrite();
    return surface;
}

struct Unit {
    std::vector<std::uint8_t> data;
    std::int64_t pts;
    bool key;
};

// The NAL type behind the first start code (H.264 or HEVC header).
int firstNalType(const Unit& unit, Kind kind) {
    EXPECT_GE(unit.data.size(), 5u);
    EXPECT_EQ(std::vector<std::uint8_t>(unit.data.begin(), unit.data.begin() + 4),
              (std::vector<std::uint8_t>{0, 0, 0, 1}));
    return kind == Kind::hevc ? (unit.data[4] >> 1) & 0x3F : unit.data[4] & 0x1F;
}

TEST(HEVCStreamTrackRates, PeakAndDataRateLimitPerKind) {
    struct Case {
        Kind kind;
        std::int64_t bps, peak, bytesPerSecond;
    };
    for (const auto& c : {Case{Kind::hd, 6'000'000, 7'000'000, 875'000},  // 7/6 of the rate
                          Case{Kind::hd, 9'000'000, 8'000'000, 1'000'000},  // capped at 8 Mbit/s
                          Case{Kind::hevc, 8'000'000, 10'000'000, 1'250'000},
                          Case{Kind::hd, 1'000'000, 1'166'666, 145'833}}) {  // whole-number arithmetic
        const auto peak = HEVCStreamTrack::peakBitrate(c.kind, c.bps);
        EXPECT_EQ(peak, c.peak) << c.bps;
        EXPECT_EQ(peak / 8, c.bytesPerSecond) << c.bps;
    }
    EXPECT_EQ(HEVCStreamTrack::maxKeyFrameInterval(30), 61);
    EXPECT_EQ(HEVCStreamTrack::label(Kind::hevc), "HEVC");
    EXPECT_EQ(HEVCStreamTrack::label(Kind::hd), "1080p H.264");
}

class HEVCStreamTrackRun : public ::testing::TestWithParam<Kind> {
protected:
    std::unique_ptr<HEVCStreamTrack> makeTrack() {
        return std::make_unique<HEVCStreamTrack>(GetParam(), 320, 180, 30, 800'000,
                                                 [this](std::vector<std::uint8_t> data, MediaTime pts, bool key) {
                                                     units.push_back({std::move(data), pts.value, key});
                                                 });
    }
    std::vector<Unit> units;
};

TEST_P(HEVCStreamTrackRun, KeyframesOnTheIntervalAndOnRequestWithParameterSetsFirst) {
    const Kind kind = GetParam();
    const int parameterSet = kind == Kind::hevc ? 32 : 7;  // VPS or SPS opens a keyframe
    auto track = makeTrack();
    auto frame = greyFrame(320, 180, 60);
    track->encode(*frame, MediaTime::make(0, 90000), true);
    EXPECT_TRUE(units.empty()) << "a frame before the start is dropped";

    ASSERT_TRUE(track->start());
    // Only frame 20 is forced: keyframes at 0 (the start) and 20; the next
    // one on the interval (20 + 61) lies beyond the run.
    for (int i = 0; i < 70; ++i) track->encode(*frame, MediaTime::make(i * 3000, 90000), i == 20);
    ASSERT_EQ(units.size(), 70u) << "no reordering: one unit out per frame in";
    for (int i = 0; i < 70; ++i) {
        EXPECT_EQ(units[i].pts, i * 3000) << "presentation times pass through";
        const bool expectKey = i == 0 || i == 20;
        EXPECT_EQ(units[i].key, expectKey) << "frame " << i;
        if (expectKey)
            EXPECT_EQ(firstNalType(units[i], kind), parameterSet) << "frame " << i;
        else
            EXPECT_NE(firstNalType(units[i], kind), parameterSet) << "frame " << i;
    }
    track->stop();
    EXPECT_FALSE(track->isRunning());
    const auto delivered = units.size();
    track->encode(*frame, MediaTime::make(70 * 3000, 90000), true);
    EXPECT_EQ(units.size(), delivered) << "a frame after the stop is dropped";
}

TEST_P(HEVCStreamTrackRun, UnforcedRunKeysEvery61FramesAt30Fps) {
    auto track = makeTrack();
    ASSERT_TRUE(track->start());
    auto frame = greyFrame(320, 180, 100);
    for (int i = 0; i < 125; ++i) track->encode(*frame, MediaTime::make(i * 3000, 90000), false);
    track->stop();
    ASSERT_EQ(units.size(), 125u);
    std::vector<int> keys;
    for (int i = 0; i < 125; ++i)
        if (units[i].key) keys.push_back(i);
    EXPECT_EQ(keys, (std::vector<int>{0, 61, 122}));
}

TEST_P(HEVCStreamTrackRun, BitrateBeforeTheStartIsUsedByItAndLiveChangesKeepFlowing) {
    auto track = makeTrack();
    track->setBitrate(1'500'000);
    EXPECT_EQ(track->bitrateBps(), 1'500'000);
    ASSERT_TRUE(track->start());
    auto frame = greyFrame(320, 180, 30);
    for (int i = 0; i < 5; ++i) track->encode(*frame, MediaTime::make(i * 3000, 90000), false);
    track->setBitrate(1'500'000);  // unchanged: nothing happens
    track->setBitrate(600'000);
    EXPECT_EQ(track->bitrateBps(), 600'000);
    for (int i = 5; i < 10; ++i) track->encode(*frame, MediaTime::make(i * 3000, 90000), false);
    track->stop();
    EXPECT_EQ(units.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HEVCStreamTrackRun, ::testing::Values(Kind::hd, Kind::hevc),
                         [](const auto& info) { return info.param == Kind::hd ? "HDCopy" : "HEVC"; });

}  // namespace
}  // namespace video
