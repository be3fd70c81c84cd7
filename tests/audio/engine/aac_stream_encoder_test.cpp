// The program AAC encoder: ADTS packets of 1024 frames stamped from the
// encoder's own times, the partial-tail discard, and the program lead rule.
#include <gtest/gtest.h>

#include "audio/engine/aac_stream_encoder.h"
#include "audio/engine/program_lead.h"

namespace audio {
namespace {

TEST(AACStreamEncoder, SilenceBecomesTimedAdtsPackets) {
    AACStreamEncoder encoder;
    std::vector<std::pair<std::vector<std::uint8_t>, video::MediaTime>> packets;
    encoder.setOnEncodedPacket([&](const std::vector<std::uint8_t>& p, video::MediaTime t) { packets.emplace_back(p, t); });
    ASSERT_TRUE(encoder.start());
    EXPECT_TRUE(encoder.start()) << "already running";
    const auto start = video::MediaTime::make(480000, 48000);  // 10 s on the host clock
    for (int i = 0; i < 10; ++i) encoder.append(PCMBuffer::silence(1024), start);
    ASSERT_GE(packets.size(), 8u);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const auto& bytes = packets[i].first;
        ASSERT_GE(bytes.size(), 7u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1] & 0xF6, 0xF0);
        EXPECT_EQ(((bytes[2] >> 2) & 0xF), 3) << "48 kHz";
        const std::size_t frameLength = ((bytes[3] & 3u) << 11) | (bytes[4] << 3) | (bytes[5] >> 5);
        EXPECT_EQ(frameLength, bytes.size());
        if (i > 0) {
            EXPECT_EQ(packets[i].second.value - packets[i - 1].second.value, 1024) << "one packet apart";
        }
    }
    EXPECT_LE(packets.front().second.value, 480000) << "priming starts at or before the start time";
}

TEST(AACStreamEncoder, DiscardPartialTailKeepsWholePackets) {
    AACStreamEncoder encoder;
    int packets = 0;
    encoder.setOnEncodedPacket([&](const std::vector<std::uint8_t>&, video::MediaTime) { ++packets; });
    ASSERT_TRUE(encoder.start());
    encoder.append(PCMBuffer::silence(1500), video::MediaTime::make(0, 48000));
    encoder.discardPartialTail();  // drops the 476 leftover frames
    const int before = packets;
    encoder.append(PCMBuffer::silence(600), video::MediaTime::make(0, 48000));
    EXPECT_EQ(packets, before) << "600 frames after the discard do not complete a packet";
    encoder.stop();
    EXPECT_FALSE(encoder.isRunning());
    encoder.append(PCMBuffer::silence(4096), video::MediaTime::make(0, 48000));
    EXPECT_EQ(packets, before) << "nothing while stopped";
}

TEST(ProgramLead, ParseRule) {
    EXPECT_EQ(parseProgramLead("7"), 5.0);
    EXPECT_EQ(parseProgramLead("-1"), 0.0);
    EXPECT_EQ(parseProgramLead("2.5"), 2.5);
    EXPECT_FALSE(parseProgramLead("abc"));
    EXPECT_FALSE(parseProgramLead(""));
    EXPECT_FALSE(parseProgramLead(" 1"));
    EXPECT_FALSE(parseProgramLead("1s"));
    EXPECT_FALSE(parseProgramLead("inf"));
    EXPECT_FALSE(parseProgramLead(nullptr));
}

}  // namespace
}  // namespace audio
