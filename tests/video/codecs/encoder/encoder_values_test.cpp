// Bitrate choice, bounds and ceilings; the presentation-time grid; the
// hardware summary.
#include <gtest/gtest.h>

#include "platform/dispatch/clock.h"
#include "video/codecs/encoder/encoder_hardware.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"

namespace video {
namespace {

using E = H264CompositorEncoder;

TEST(EncoderBitrate, ConfiguredBitrateTable) {
    struct Case { int width, fps; std::int64_t hd, uhd, expectKbps; };
    const Case cases[] = {
        {3840, 30, 0, 0, 25000}, {3840, 60, 0, 0, 35000}, {3840, 30, 0, 9000, 12000},
        {3840, 30, 0, 50000, 40000}, {3840, 30, 0, 20000, 20000}, {1920, 30, 1500, 0, 2000},
        {1920, 30, 12000, 0, 8000}, {1280, 30, 6000, 0, 6000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(E::configuredBitrateFor(c.width, c.fps, c.hd, c.uhd), c.expectKbps * 1000) << c.width << " " << c.uhd;
}

TEST(EncoderBitrate, LiveBoundsAndCeilings) {
    EXPECT_EQ(E::boundLiveBitrate(1920, false, 15'000'000), 12'000'000);
    EXPECT_EQ(E::ceilingFor(1920, 12'000'000), 14'000'000);
    EXPECT_EQ(E::boundLiveBitrate(1920, false, 1'000'000), 2'000'000);
    EXPECT_EQ(E::boundLiveBitrate(1920, true, 1'000'000), 1'200'000);
    EXPECT_EQ(E::boundLiveBitrate(3840, false, 20'000'000), 20'000'000);
    EXPECT_EQ(E::ceilingFor(3840, 20'000'000), 23'333'333);
    EXPECT_EQ(E::ceilingFor(3840, 20'000'000) / 8, 2'916'666);
    EXPECT_EQ(E::ceilingFor(1920, 6'000'000), 7'000'000);
    EXPECT_EQ(E::ceilingFor(1920, 8'000'000), 8'000'000);
}

TEST(EncoderPresentationTimes, WholeFramesOnThe90kHzGrid) {
    platform::dispatch::testing::useManualTime();
    H264CompositorEncoder::Options options;
    options.fps = 30;
    auto encoder = std::make_shared<H264CompositorEncoder>(options);
    const MediaTime first = encoder->nextPresentationTime();
    EXPECT_EQ(first.timescale, 90000);
    platform::dispatch::testing::advance(std::chrono::milliseconds(10));
    EXPECT_EQ(encoder->nextPresentationTime().value, first.value + 3000) << "an early tick takes the next slot";
    platform::dispatch::testing::advance(std::chrono::milliseconds(100));
    EXPECT_EQ(encoder->nextPresentationTime().value, first.value + 9000)
        << "110 ms after the anchor: the slot wall time has reached (3), skipping slot 2";
    platform::dispatch::testing::useRealTime();
}

TEST(EncoderKeyframeRequest, MarksTheNextFrameAsAKeyframe) {
    auto encoder = std::make_shared<H264CompositorEncoder>(H264CompositorEncoder::Options{});
    EXPECT_FALSE(encoder->snapshot().forceKeyframeNext);
    encoder->requestKeyframe();
    EXPECT_TRUE(encoder->snapshot().forceKeyframeNext);
}

TEST(EncoderHardware, SummaryFollowsReportsAndForget) {
    EncoderHardware::forget(EncoderHardware::Role::stream);
    EncoderHardware::forget(EncoderHardware::Role::booth);
    EXPECT_EQ(EncoderHardware::summary(), "-");
    EncoderHardware::report(false, 0, EncoderHardware::Role::stream, "1920x1080@30");
    EncoderHardware::report(true, 0, EncoderHardware::Role::stream, "1920x1080@30, watchdog rebuild");
    EncoderHardware::report(false, 0, EncoderHardware::Role::booth, "854x480");
    EXPECT_EQ(EncoderHardware::summary(), "stream=hw booth=sw");
    EncoderHardware::report(std::nullopt, -12900, EncoderHardware::Role::booth, "854x480");
    EXPECT_EQ(EncoderHardware::summary(), "stream=hw");
    EncoderHardware::forget(EncoderHardware::Role::stream);
    EXPECT_EQ(EncoderHardware::summary(), "-");
    EXPECT_EQ(EncoderHardware::roleFrom("booth"), EncoderHardware::Role::booth);
    EXPECT_FALSE(EncoderHardware::roleFrom("program"));
}

}  // namespace
}  // namespace video
