#include "video/codecs/mpegts/mpegts_muxer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/video/codecs/mpegts/ts_reader.h"
#include "video/codecs/mpegts/ts_tables.h"

namespace {

using video::MediaTime;
using video::MPEGTSMuxer;
using Bytes = std::vector<std::uint8_t>;

MediaTime ticks(std::int64_t t) { return MediaTime::make(t, 90000); }

Bytes accessUnit(std::size_t size, std::uint8_t seed = 1) {
    Bytes au(size);
    for (std::size_t i = 0; i < size; ++i) au[i] = static_cast<std::uint8_t>(seed + i * 7);
    return au;
}

Bytes hex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

Bytes patBytes(std::uint8_t cc) {
    const auto pat = video::ts::patPacket(cc);
    return Bytes(pat.begin(), pat.end());
}

Bytes slice(const video::ts::Packet& packet, std::size_t from, std::size_t to) {
    return Bytes(packet.begin() + static_cast<std::ptrdiff_t>(from),
                 packet.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(TsTables, Crc32Mpeg2CheckValues) {
    const char* digits = "123456789";
    EXPECT_EQ(video::ts::crc32Mpeg2({reinterpret_cast<const std::uint8_t*>(digits), 9}),
              0x0376E6E7u);
    EXPECT_EQ(video::ts::crc32Mpeg2({}), 0xFFFFFFFFu);
}

TEST(TsTables, PatPacketIsTheTabledBytes) {
    const auto pat = video::ts::patPacket(5);
    EXPECT_EQ(slice(pat, 0, 21),
              hex("47 40 00 15 00 00 B0 0D 00 01 C1 00 00 00 01 F0 00 2A B1 04 B2"));
    for (std::size_t i = 21; i < 188; ++i) ASSERT_EQ(pat[i], 0xFF) << i;
}

TEST(TsTables, PmtPacketsAreTheTabledBytes) {
    const auto videoOnly = video::ts::pmtPacket(0, {});
    EXPECT_EQ(slice(videoOnly, 0, 26),
              hex("47 50 00 10 00 02 B0 12 00 01 C1 00 00 E1 00 F0 00 1B E1 00 F0 00 15 BD 4D 56"));
    EXPECT_EQ(videoOnly[26], 0xFF);

    const auto withAudio = video::ts::pmtPacket(3, {0, true, false, 0x24});
    EXPECT_EQ(slice(withAudio, 0, 35),
              hex("47 50 00 13 00 02 B0 1B 00 01 C1 00 00 E1 00 F0 00 1B E1 00 F0 00 "
                  "0F E1 01 F0 04 7C 02 44 04 05 E2 C7 AD"));

    // Every listing: the section's length matches and its CRC checks (the
    // CRC over a section including its own CRC is zero).
    for (bool audio : {false, true}) {
        for (bool second : {false, true}) {
            for (std::uint8_t type : {std::uint8_t{0x24}, std::uint8_t{0x1B}}) {
                const auto pmt = video::ts::pmtPacket(0, {7, audio, second, type});
                const std::size_t sectionLength = pmt[7];
                EXPECT_EQ(sectionLength, 18u + (audio ? 9 : 0) + (second ? 5 : 0));
                EXPECT_EQ(pmt[10], 0xC1 | (7 << 1));
                EXPECT_EQ(video::ts::crc32Mpeg2({pmt.data() + 5, sectionLength + 3}), 0u);
                if (second) {
                    const std::size_t entry = 22 + (audio ? 9 : 0);
                    EXPECT_EQ(slice(pmt, entry, entry + 5), (Bytes{type, 0xE1, 0x02, 0xF0, 0x00}));
                }
            }
        }
    }
}

TEST(TsTables, PtsAndPcrFieldsWrapAt33Bits) {
    struct Case {
        std::uint64_t t;
        const char* pts;
        const char* pcr;
    };
    const Case cases[] = {
        {0, "21 00 01 00 01", "00 00 00 00 7E 00"},
        {3000, "21 00 01 17 71", "00 00 05 DC 7E 00"},
        {(1ull << 33) - 1, "2F FF FF FF FF", "FF FF FF FF FE 00"},
        {(1ull << 33) + 3000, "21 00 01 17 71", "00 00 05 DC 7E 00"},
    };
    for (const Case& c : cases) {
        std::uint8_t pts[5];
        std::uint8_t pcr[6];
        video::ts::writePts(pts, c.t);
        video::ts::writePcr(pcr, c.t);
        EXPECT_EQ(Bytes(pts, pts + 5), hex(c.pts)) << c.t;
        EXPECT_EQ(Bytes(pcr, pcr + 6), hex(c.pcr)) << c.t;
    }
}

TEST(MPEGTSMuxer, KeyframeBringsPatPmtThenPesWithPcrAndPts) {
    MPEGTSMuxer muxer;
    const Bytes au = accessUnit(1000);
    const Bytes out = muxer.muxVideo(au, ticks(900000), true);
    const auto packets = tstest::readPackets(out);
    ASSERT_GE(packets.size(), 3u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 188),
              patBytes(0));
    const auto pmt = video::ts::pmtPacket(0, {});
    EXPECT_EQ(Bytes(out.begin() + 188, out.begin() + 376), Bytes(pmt.begin(), pmt.end()));

    const std::uint8_t* first = out.data() + 376;
    // Header, then an adaptation field of 7 with only the PCR (base 0: the
    // first frame sets the epoch), then the PES header with PTS 0.
    EXPECT_EQ(Bytes(first, first + 12), hex("47 41 00 30 07 10 00 00 00 00 7E 00"));
    EXPECT_EQ(Bytes(first + 12, first + 26), hex("00 00 01 E0 00 00 80 80 05 21 00 01 00 01"));

    const auto pes = tstest::reassemble(packets);
    ASSERT_EQ(pes.size(), 1u);
    EXPECT_EQ(pes[0].streamId, 0xE0);
    EXPECT_EQ(pes[0].payload, au);
    for (std::size_t i = 3; i < packets.size(); ++i) EXPECT_FALSE(packets[i].unitStart);
    EXPECT_EQ(muxer.startTime()->value, 900000);
}

TEST(MPEGTSMuxer, PcrCadenceFollowsTheThirtyMillisecondRule) {
    MPEGTSMuxer muxer;
    auto pcrOf = [&](std::int64_t t, bool key) {
        return tstest::readPackets(muxer.muxVideo(accessUnit(50), ticks(t), key)).back().pcrBase;
    };
    EXPECT_EQ(pcrOf(0, false), 0u);        // first after reset; t = 0 leaves lastPCRPTS at 0
    EXPECT_EQ(pcrOf(100, false), 100u);    // so the next one carries a PCR too
    EXPECT_EQ(pcrOf(2799, false), std::nullopt);  // 2699 after the last PCR
    EXPECT_EQ(pcrOf(2800, false), 2800u);  // 2700 after
    EXPECT_EQ(pcrOf(2801, true), 2801u);   // every keyframe
    // 60 fps: every other frame.
    EXPECT_EQ(pcrOf(2801 + 1500, false), std::nullopt);
    EXPECT_EQ(pcrOf(2801 + 3000, false), 5801u);
}

TEST(MPEGTSMuxer, PacketisingFollowsTheStuffingTable) {
    struct Case {
        std::size_t pesSize;  // header (14) + access unit
        std::vector<std::size_t> adaptationLengths;  // per packet, -1 as none
        std::vector<std::size_t> payloadSizes;
    };
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    // Second track: never a PCR.
    const Case plain[] = {
        {184, {none}, {184}},
        {183, {1, 182}, {182, 1}},
        {182, {1}, {182}},
        {14 + 1, {168}, {15}},
        {368, {none, none}, {184, 184}},
        {367, {none, 1, 182}, {184, 182, 1}},
    };
    for (const Case& c : plain) {
        MPEGTSMuxer muxer;
        muxer.setSecondTrack(true, 0x24);
        const auto packets =
            tstest::readPackets(muxer.muxHEVC(accessUnit(c.pesSize - 14), ticks(0), false));
        ASSERT_EQ(packets.size(), c.payloadSizes.size()) << c.pesSize;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].pid, 0x0102);
            EXPECT_FALSE(packets[i].pcrBase);
            EXPECT_EQ(packets[i].payload.size(), c.payloadSizes[i]) << c.pesSize << " #" << i;
            if (c.adaptationLengths[i] == none) {
                EXPECT_EQ(packets[i].adaptationControl, 1);
            } else {
                ASSERT_EQ(packets[i].adaptationControl, 3);
                EXPECT_EQ(packets[i].adaptation.size(), c.adaptationLengths[i]);
                EXPECT_EQ(packets[i].adaptation[0], 0x00) << "flags";
                for (std::size_t s = 1; s < packets[i].adaptation.size(); ++s) {
                    ASSERT_EQ(packets[i].adaptation[s], 0xFF);
                }
            }
        }
    }
    // Main video with a PCR in the first packet.
    const std::pair<std::size_t, std::size_t> withPcr[] = {{176, 7}, {175, 8}, {15, 168}};
    for (auto [pesSize, adaptationLength] : withPcr) {
        MPEGTSMuxer muxer;
        const auto packets =
            tstest::readPackets(muxer.muxVideo(accessUnit(pesSize - 14), ticks(0), false));
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].adaptation.size(), adaptationLength);
        EXPECT_EQ(packets[0].adaptation[0], 0x10);
        EXPECT_EQ(packets[0].payload.size(), pesSize);
    }
}

TEST(MPEGTSMuxer, ContinuityCountersWrapPerPid) {
    MPEGTSMuxer muxer;
    muxer.enableAudio();
    std::vector<tstest::Packet> all;
    for (int frame = 0; frame < 20; ++frame) {
        auto add = [&](const Bytes& bytes) {
            auto packets = tstest::readPackets(bytes);
            all.insert(all.end(), packets.begin(), packets.end());
        };
        add(muxer.muxVideo(accessUnit(600, frame), ticks(frame * 3000), frame % 5 == 0));
        add(muxer.muxAudio(accessUnit(300, frame), ticks(frame * 1920)));
    }
    // reassemble() checks each PID's counter advances by one, wrapping at 16.
    const auto pes = tstest::reassemble(all, {{0, 0}, {0x1000, 0}, {0x100, 0}, {0x101, 0}});
    EXPECT_EQ(pes.size(), 40u);
    int videoPackets = 0;
    for (const auto& p : all) videoPackets += p.pid == 0x100;
    EXPECT_GT(videoPackets, 16);
    for (const auto& p : all) {
        EXPECT_TRUE(p.pid == 0 || p.pid == 0x1000 || p.pid == 0x100 || p.pid == 0x101);
    }
}

TEST(MPEGTSMuxer, AudioPesAndTimestampRules) {
    MPEGTSMuxer muxer;
    EXPECT_TRUE(muxer.muxAudio(accessUnit(200), ticks(0)).empty());
    EXPECT_FALSE(muxer.startTime()) << "a muxAudio while audio is off sets no epoch";

    muxer.enableAudio();
    // Audio before the first keyframe goes out alone, before any table.
    auto first = tstest::readPackets(muxer.muxAudio(accessUnit(371), ticks(1000)));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].pid, 0x0101);
    auto pes = tstest::reassemble(first);
    ASSERT_EQ(pes.size(), 1u);
    EXPECT_EQ(pes[0].streamId, 0xC0);
    EXPECT_EQ(pes[0].declaredLength, 371 + 8);
    EXPECT_EQ(pes[0].pts, 0u);

    // Same time as the last: nudged one AAC frame past it.
    auto second = tstest::reassemble(tstest::readPackets(muxer.muxAudio(accessUnit(10), ticks(1000 + 2000))));
    EXPECT_EQ(second.at(0).pts, 2000u);
    auto collided = tstest::reassemble(tstest::readPackets(muxer.muxAudio(accessUnit(10), ticks(1000 + 1500))));
    EXPECT_EQ(collided.at(0).pts, 2000u + 1920u);
    EXPECT_EQ(muxer.audioNudgeCount(), 1u);

    // Oversized frame: PES_packet_length 0.
    auto big = tstest::reassemble(tstest::readPackets(muxer.muxAudio(accessUnit(65528), ticks(100000))));
    EXPECT_EQ(big.at(0).declaredLength, 0);
    auto fits = tstest::reassemble(tstest::readPackets(muxer.muxAudio(accessUnit(65527), ticks(200000))));
    EXPECT_EQ(fits.at(0).declaredLength, 65535);
}

TEST(MPEGTSMuxer, VideoTimestampsRiseAndClampBeforeTheEpoch) {
    MPEGTSMuxer muxer;
    auto ptsOf = [&](std::int64_t t) {
        return tstest::reassemble(tstest::readPackets(muxer.muxVideo(accessUnit(20), ticks(t), false)))
            .at(0)
            .pts;
    };
    EXPECT_EQ(ptsOf(90000), 0u);
    EXPECT_EQ(ptsOf(93000), 3000u);
    EXPECT_EQ(ptsOf(93000), 3001u);  // same time: one tick later
    EXPECT_EQ(ptsOf(90000 - 54000), 3002u);  // 600 ms early: clamped to 0, then nudged
    EXPECT_EQ(muxer.epochUnderrunCount(), 1u);
    EXPECT_EQ(ptsOf(90000 - 54000), 3003u);
    EXPECT_EQ(muxer.epochUnderrunCount(), 2u);

    // A different timescale is converted exactly (48 kHz: 1 s = 90000).
    EXPECT_EQ(tstest::reassemble(tstest::readPackets(
                  muxer.muxVideo(accessUnit(20), MediaTime::make(48000 * 3, 48000), false)))
                  .at(0)
                  .pts,
              180000u);
    // An invalid time is clamped and counted.
    ptsOf(0);
    muxer.muxVideo(accessUnit(20), MediaTime::make(5, 0), false);
    EXPECT_EQ(muxer.epochUnderrunCount(), 4u);
}

TEST(MPEGTSMuxer, InvalidFirstTimeNeverBecomesTheEpoch) {
    MPEGTSMuxer muxer;
    muxer.muxVideo(accessUnit(20), MediaTime::make(1, 0), true);
    EXPECT_FALSE(muxer.startTime());
    muxer.muxVideo(accessUnit(20), ticks(500), false);
    EXPECT_EQ(muxer.startTime()->value, 500);
}

TEST(MPEGTSMuxer, SecondTrackListingAndPmtVersion) {
    MPEGTSMuxer muxer;
    EXPECT_TRUE(muxer.muxHEVC(accessUnit(50), ticks(0), true).empty());
    muxer.setSecondTrack(false, 0x24);
    EXPECT_EQ(muxer.pmtVersion(), 0);
    muxer.setSecondTrack(true, 0x24);
    EXPECT_EQ(muxer.pmtVersion(), 1);
    muxer.setSecondTrack(true, 0x24);
    EXPECT_EQ(muxer.pmtVersion(), 1);
    muxer.setSecondTrack(true, 0x1B);
    EXPECT_EQ(muxer.pmtVersion(), 2);

    // The second track's keyframe brings the tables; its PES has stream id
    // E1 on PID 0x0102 and never a PCR.
    muxer.enableAudio();
    const Bytes out = muxer.muxHEVC(accessUnit(400), ticks(0), true);
    const auto packets = tstest::readPackets(out);
    const auto expectedPmt = video::ts::pmtPacket(0, {2, true, true, 0x1B});
    EXPECT_EQ(Bytes(out.begin() + 188, out.begin() + 376),
              Bytes(expectedPmt.begin(), expectedPmt.end()));
    for (std::size_t i = 2; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].pid, 0x0102);
        EXPECT_FALSE(packets[i].pcrBase);
    }
    EXPECT_EQ(tstest::reassemble(packets).at(0).streamId, 0xE1);

    for (int i = 0; i < 30; ++i) muxer.setSecondTrack(i % 2 == 0, 0x24);
    EXPECT_EQ(muxer.pmtVersion(), 0) << "31 is followed by 0";

    // A reset drops the audio listing and the counters, keeps the second track.
    muxer.setSecondTrack(true, 0x24);
    muxer.reset();
    EXPECT_FALSE(muxer.audioEnabled());
    EXPECT_TRUE(muxer.hevcEnabled());
    EXPECT_FALSE(muxer.startTime());
    const Bytes again = muxer.muxVideo(accessUnit(10), ticks(77), true);
    const auto pmt = video::ts::pmtPacket(0, {1, false, true, 0x24});
    EXPECT_EQ(Bytes(again.begin(), again.begin() + 188),
              patBytes(0));
    EXPECT_EQ(Bytes(again.begin() + 188, again.begin() + 376), Bytes(pmt.begin(), pmt.end()));
}

TEST(MPEGTSMuxer, TimestampsPastTwoToThe33WrapInPesAndPcr) {
    MPEGTSMuxer muxer;
    muxer.muxVideo(accessUnit(20), ticks(0), true);
    const std::int64_t late = (std::int64_t{1} << 33) + 4500;
    const auto packets = tstest::readPackets(muxer.muxVideo(accessUnit(20), ticks(late), true));
    EXPECT_EQ(packets[2].pcrBase, 4500u);
    EXPECT_EQ(tstest::reassemble(packets).at(0).pts, 4500u);
}

}  // namespace
