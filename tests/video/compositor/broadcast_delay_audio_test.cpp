// The delay buffer's audio queues (cap in sample frames, whole due buffers
// in order, each once) and the reconnect markers of delay mode.
#include <gtest/gtest.h>

#include "platform/surface/surface.h"
#include "video/compositor/broadcast_delay_buffer.h"

namespace {

BroadcastDelayBuffer::AudioBuffer pcm(std::size_t frames, double rate = 48000) {
    return std::make_shared<audio::PCMBuffer>(audio::PCMBuffer::silence(frames, 2, rate));
}

TEST(BroadcastDelayAudio, CapDropsTheOldestBuffers) {
    BroadcastDelayBuffer buffer;
    for (int i = 0; i < 200; ++i) buffer.ingestAudio("moq_a", pcm(1000), 10.0 + i * 0.02);
    EXPECT_EQ(buffer.audioFrameCount("moq_a"), 192000u);
    EXPECT_EQ(buffer.audioDrops(), 8);
    EXPECT_EQ(buffer.audioFrameCount("moq_b"), 0u);
    EXPECT_TRUE(buffer.pullAudio("moq_b", 100).empty());
}

TEST(BroadcastDelayAudio, DueBuffersLeaveInOrderOnce) {
    BroadcastDelayBuffer buffer;  // 700 ms behind
    std::vector<BroadcastDelayBuffer::AudioBuffer> sent;
    for (int i = 0; i < 5; ++i) {
        sent.push_back(pcm(480));
        buffer.ingestAudio("local_usb", sent.back(), 1.0 + i * 0.1);
    }
    EXPECT_TRUE(buffer.pullAudio("local_usb", 1.69).empty());
    EXPECT_FALSE(buffer.lastReleasedAudioCaptureTime("local_usb"));
    auto first = buffer.pullAudio("local_usb", 1.95);  // captured at 1.0, 1.1 and 1.2 are due
    ASSERT_EQ(first.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(first[i], sent[i]);
    EXPECT_DOUBLE_EQ(*buffer.lastReleasedAudioCaptureTime("local_usb"), 1.2);
    EXPECT_EQ(buffer.audioFrameCount("local_usb"), 960u);
    EXPECT_TRUE(buffer.pullAudio("local_usb", 1.95).empty()) << "each buffer once";
    EXPECT_EQ(buffer.pullAudio("local_usb", 10).size(), 2u);
    buffer.ingestAudio("local_usb", pcm(480), 20);
    buffer.removeSource("local_usb");
    EXPECT_EQ(buffer.audioFrameCount("local_usb"), 0u);
    EXPECT_DOUBLE_EQ(*buffer.lastReleasedAudioCaptureTime("local_usb"), 1.4) << "kept past removal";
}

TEST(BroadcastDelayAudio, ReconnectMarkersKeepRepeatsOutInDelayModeOnly) {
    BroadcastDelayBuffer buffer;
    buffer.ingestAudio("moq_a", pcm(4800), 5.0);  // ends at 5.1
    EXPECT_FALSE(buffer.keepQueuesAcrossReconnect("moq_a")) << "delay mode off";
    buffer.setDelayModeDepth(true, "test");
    if (!buffer.delayModeDepthOn()) GTEST_SKIP() << "delay mode switched off in this environment";
    auto frame = *platform::surface::Surface::create(8, 8, platform::surface::PixelFormat::bgra);
    buffer.ingestVideo("moq_a", frame, 5.05, 5.1);
    EXPECT_TRUE(buffer.keepQueuesAcrossReconnect("moq_a"));
    EXPECT_EQ(buffer.reconnectKeeps(), 1);

    buffer.ingestVideo("moq_a", frame, 5.05, 5.2);  // a repeat
    EXPECT_EQ(buffer.videoFrameCount("moq_a"), 1);
    buffer.ingestVideo("moq_a", frame, 5.08, 5.2);
    EXPECT_EQ(buffer.videoFrameCount("moq_a"), 2);

    buffer.ingestAudio("moq_a", pcm(480), 5.0 + 4800.0 / 48000 - 0.006);
    EXPECT_EQ(buffer.audioFrameCount("moq_a"), 4800u) << "6 ms before the end: a repeat";
    buffer.ingestAudio("moq_a", pcm(480), 5.0 + 4800.0 / 48000 - 0.005);
    EXPECT_EQ(buffer.audioFrameCount("moq_a"), 5280u) << "5 ms before the end is accepted";
    EXPECT_EQ(buffer.reconnectRepeatsDropped(), 2);
    buffer.setDelayModeDepth(false, "test");
}

}  // namespace
