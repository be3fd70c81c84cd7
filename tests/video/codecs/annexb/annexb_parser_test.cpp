#include "video/codecs/annexb/annexb_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "features/diagnostics/telemetry_plane.h"
#include "tests/platform/temp_dir.h"
#include "tests/video/codecs/mpegts/media_tools.h"
#include "video/codecs/annexb/rbsp_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using video::AnnexBParser;
using video::annexb::ParserResetKind;

struct Picture {
    Bytes nal;
    bool keyframe;
    bool operator==(const Picture&) const = default;
};

class RecordingClient : public video::annexb::AnnexBParserClient {
public:
    void enqueueFrame(std::span<const std::uint8_t> nal, bool isKeyframe) override {
        pictures.push_back({{nal.begin(), nal.end()}, isKeyframe});
    }
    void formatReady(const video::annexb::VideoFormatDescription& f) override {
        formats.push_back(f);
    }
    void tearDownDecoder() override { ++teardowns; }
    void flushDisplayLayers(bool removeImage) override { flushes.push_back(removeImage); }
    void parserDidReset(ParserResetKind kind) override { resets.push_back(kind); }
    void recordIngest(std::size_t bytes) override { ingested += bytes; }
    void recordParameterSetChange() override { ++parameterSetChanges; }

    std::vector<Picture> pictures;
    std::vector<video::annexb::VideoFormatDescription> formats;
    std::vector<bool> flushes;
    std::vector<ParserResetKind> resets;
    int teardowns = 0;
    int parameterSetChanges = 0;
    std::size_t ingested = 0;
};

// Telemetry events seen while a test runs.
class TelemetryCapture {
public:
    TelemetryCapture() {
        features::TelemetryPlane::shared().setSink(
            [this](std::string_view line) { lines.emplace_back(line); });
    }
    ~TelemetryCapture() { features::TelemetryPlane::shared().setSink(nullptr); }
    bool contains(const std::string& text) const {
        for (const auto& l : lines) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

// H.264 slices whose payloads hold emulation prevention bytes and look like
// start codes only when escaped incorrectly.
std::vector<Picture> h264Pictures() {
    return {
        {{0x65, 0x88, 0x84, 0x00, 0x00, 0x03, 0x01, 0x20, 0x00, 0x00, 0x03, 0x00, 0x7F}, true},
        {{0x41, 0x9A, 0x00, 0x00, 0x03, 0x02, 0x10}, false},
        {{0x41, 0x9A, 0x22, 0x33}, false},
        {{0x25, 0xB8, 0x00, 0x10}, true},
    };
}

// The pictures as one Annex-B stream, alternating 4- and 3-byte start codes,
// with an SEI (ignored) in front.
Bytes streamOf(const std::vector<Picture>& pictures) {
    Bytes s = {0x00, 0x00, 0x00, 0x01, 0x06, 0x05, 0x01, 0x80};
    bool four = false;
    for (const auto& p : pictures) {
        if (four) s.push_back(0x00);
        s.insert(s.end(), {0x00, 0x00, 0x01});
        s.insert(s.end(), p.nal.begin(), p.nal.end());
        four = !four;
    }
    return s;
}

TEST(AnnexBParser, CompleteAccessUnitsYieldEveryNalAndLeaveNothing) {
    RecordingClient client;
    AnnexBParser parser(client);
    parser.setCodec(AnnexBParser::Codec::h264);
    const auto pictures = h264Pictures();
    const Bytes stream = streamOf(pictures);
    parser.ingest(stream, true);
    EXPECT_EQ(client.pictures, pictures);
    EXPECT_EQ(parser.bufferedBytes(), 0u);
    EXPECT_EQ(client.ingested, stream.size());
}

TEST(AnnexBParser, ByteStreamInArbitraryPiecesYieldsTheSameNals) {
    const auto pictures = h264Pictures();
    const Bytes stream = streamOf(pictures);
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        RecordingClient client;
        AnnexBParser parser(client);
        parser.setCodec(AnnexBParser::Codec::h264);
        const std::size_t maxPiece = round < 10 ? static_cast<std::size_t>(round + 1) : 17;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t piece = std::min<std::size_t>(
                stream.size() - at, 1 + random() % maxPiece);
            parser.ingest({stream.data() + at, piece}, false);
            at += piece;
        }
        // The last NAL unit waits for the next start code.
        ASSERT_EQ(client.pictures, std::vector<Picture>(pictures.begin(), pictures.end() - 1))
            << "round " << round;
        const Bytes next = {0x00, 0x00, 0x01, 0x09, 0x10};
        parser.ingest(next, false);
        ASSERT_EQ(client.pictures, pictures) << "round " << round;
    }
}

TEST(AnnexBParser, TruncatedAndEmptyNalUnitsAreSkipped) {
    RecordingClient client;
    AnnexBParser parser(client);
    parser.setCodec(AnnexBParser::Codec::hevc);
    // Garbage before the first start code, two back-to-back start codes (an
    // empty unit), and a one-byte unit at the end.
    const Bytes stream = {0x12, 0x34, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x02, 0x01,
                          0xAA, 0x00, 0x00, 0x01, 0x02};
    parser.ingest(stream, true);
    ASSERT_EQ(client.pictures.size(), 1u);
    EXPECT_EQ(client.pictures[0].nal, (Bytes{0x02, 0x01, 0xAA}));
    EXPECT_EQ(parser.bufferedBytes(), 0u);
}

TEST(AnnexBParser, HevcTypesAndMissingVps) {
    RecordingClient client;
    AnnexBParser parser(client);  // HEVC by default
    auto nal = [](int type) {
        return Bytes{0x00, 0x00, 0x01, static_cast<std::uint8_t>(type << 1), 0x01, 0xAB};
    };
    Bytes stream;
    for (int type : {19, 21, 1, 35, 39, 40, 33, 34, 0}) {
        const Bytes n = nal(type);
        stream.insert(stream.end(), n.begin(), n.end());
    }
    parser.ingest(stream, true);
    ASSERT_EQ(client.pictures.size(), 4u);
    EXPECT_TRUE(client.pictures[0].keyframe);
    EXPECT_TRUE(client.pictures[1].keyframe);
    EXPECT_FALSE(client.pictures[2].keyframe);
    EXPECT_FALSE(client.pictures[3].keyframe);
    EXPECT_FALSE(parser.formatDescription()) << "no VPS, no format";
    EXPECT_TRUE(parser.spsData());
}

TEST(AnnexBParser, RunawayBufferStartsOver) {
    RecordingClient client;
    AnnexBParser parser(client);
    const Bytes chunk(1'000'000, 0x55);
    for (int i = 0; i < 4; ++i) parser.ingest(chunk, false);
    EXPECT_EQ(parser.bufferedBytes(), 4'000'000u);
    EXPECT_TRUE(client.resets.empty());
    parser.ingest(chunk, false);
    EXPECT_EQ(parser.bufferedBytes(), 0u);
    EXPECT_EQ(client.resets, std::vector<ParserResetKind>{ParserResetKind::softReset});
    // An oversized single chunk is refused the same way, without growing.
    parser.ingest(Bytes(AnnexBParser::hardCapBytes + 1, 0x55), true);
    EXPECT_EQ(client.resets.size(), 2u);
    parser.ingest(streamOf(h264Pictures()), true);
    EXPECT_FALSE(client.pictures.empty()) << "ingest continues after the reset";
}

TEST(AnnexBParser, SetCodecAndResets) {
    TelemetryCapture telemetry;
    RecordingClient client;
    AnnexBParser parser(client);
    parser.setCodec(AnnexBParser::Codec::hevc);
    EXPECT_TRUE(client.resets.empty()) << "same codec: nothing";
    parser.setCodec(AnnexBParser::Codec::h264);
    EXPECT_EQ(client.resets, std::vector<ParserResetKind>{ParserResetKind::codecChange});
    EXPECT_TRUE(telemetry.contains(R"("event":"codec_set","sev":"info","tags":{"codec":"h264"})"));

    // softReset flushes the layers (image removed) only once a keyframe came.
    parser.softReset();
    EXPECT_TRUE(client.flushes.empty());
    parser.setHasReceivedKeyframe(true);
    parser.softReset();
    EXPECT_EQ(client.flushes, std::vector<bool>{true});
    EXPECT_FALSE(parser.hasReceivedKeyframe());
}

TEST(AnnexBParser, RbspReaderIsBoundsCheckedAndUnescapes) {
    using video::annexb::RbspReader;
    EXPECT_EQ(video::annexb::unescapeRbsp(Bytes{0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03}),
              (Bytes{0x00, 0x00, 0x01, 0x00, 0x00}));
    const Bytes bits = {0b1010'0110, 0b0011'1000};  // ue 0, ue 1, se -1, ue 13, two bits left
    RbspReader r(bits);
    EXPECT_EQ(r.ue(), 0u);  // 1
    EXPECT_EQ(r.ue(), 1u);  // 010
    EXPECT_EQ(r.se(), -1);  // 011 -> ue 2 -> -1
    EXPECT_EQ(r.ue(), 13u);  // 0001110
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.bits(5), 0u);
    EXPECT_TRUE(r.failed()) << "only two bits were left";
    const Bytes zeros(8, 0);
    RbspReader z(zeros);
    z.ue();
    EXPECT_TRUE(z.failed()) << "64 leading zeros";
}

// Real parameter sets from libx264 / libx265, at a size that needs cropping.
class ParameterSetsFromEncoders : public ::testing::Test {
protected:
    void SetUp() override {
        ffmpeg_ = mediatools::findTool("ffmpeg");
        if (!ffmpeg_) GTEST_SKIP() << "ffmpeg not installed: encoder-made streams not checked";
    }
    Bytes encode(const std::string& encoder) {
        if (!mediatools::hasEncoder(*ffmpeg_, encoder, dir_.path())) return {};
        std::vector<std::string> extra;
        if (encoder == "libx265") extra = {"-x265-params", "log-level=error"};
        return mediatools::encodeTestPattern(*ffmpeg_, dir_.path(), encoder, 330, 186, 12, extra);
    }
    TempDir dir_;
    std::optional<std::filesystem::path> ffmpeg_;
};

TEST_F(ParameterSetsFromEncoders, H264StreamGivesItsFormatAndPictures) {
    const Bytes stream = encode("libx264");
    if (stream.empty()) GTEST_SKIP() << "no libx264";
    TelemetryCapture telemetry;
    RecordingClient client;
    AnnexBParser parser(client);
    parser.setCodec(AnnexBParser::Codec::h264);
    for (std::size_t at = 0; at < stream.size(); at += 1000) {
        parser.ingest({stream.data() + at, std::min<std::size_t>(1000, stream.size() - at)}, false);
    }
    parser.ingest(Bytes{0x00, 0x00, 0x01, 0x09, 0xF0}, false);
    ASSERT_EQ(client.formats.size(), 1u);
    EXPECT_EQ(client.formats[0].width, 330u);
    EXPECT_EQ(client.formats[0].height, 186u);
    EXPECT_EQ(client.formats[0].profileIdc, 100u);  // High
    EXPECT_EQ(client.formats[0].parameterSets.size(), 2u);
    EXPECT_EQ(client.pictures.size(), 12u);
    EXPECT_TRUE(client.pictures[0].keyframe);
    EXPECT_TRUE(client.pictures[10].keyframe);

    // A changed SPS: a rebuild, a torn-down decoder and the yellow event.
    Bytes sps = *parser.spsData();
    const Bytes pps = *parser.ppsData();
    sps[3] ^= 0x01;  // level_idc
    const int teardownsBefore = client.teardowns;
    Bytes again = {0x00, 0x00, 0x00, 0x01};
    again.insert(again.end(), sps.begin(), sps.end());
    parser.ingest(again, true);
    EXPECT_EQ(client.parameterSetChanges, 1);
    EXPECT_EQ(client.teardowns, teardownsBefore + 1);
    EXPECT_TRUE(telemetry.contains(R"("event":"format_rebuild","sev":"yellow","tags":{"trigger":"sps_changed"})"));
    EXPECT_EQ(client.formats.size(), 2u);
    // Identical sets again change nothing.
    parser.ingest(again, true);
    EXPECT_EQ(client.parameterSetChanges, 1);
    EXPECT_EQ(client.formats.size(), 2u);
    (void)pps;
}

TEST_F(ParameterSetsFromEncoders, HevcStreamGivesItsFormat) {
    const Bytes stream = encode("libx265");
    if (stream.empty()) GTEST_SKIP() << "no libx265";
    RecordingClient client;
    AnnexBParser parser(client);
    parser.ingest(stream, true);
    ASSERT_EQ(client.formats.size(), 1u);
    EXPECT_EQ(client.formats[0].codec, video::annexb::VideoCodec::hevc);
    EXPECT_EQ(client.formats[0].width, 330u);
    EXPECT_EQ(client.formats[0].height, 186u);
    EXPECT_EQ(client.formats[0].profileIdc, 1u);  // Main
    EXPECT_EQ(client.formats[0].parameterSets.size(), 3u);
    EXPECT_EQ(client.pictures.size(), 12u);
}

TEST_F(ParameterSetsFromEncoders, DamagedSetsGiveErrorsNeverReadsPastTheEnd) {
    for (const char* encoder : {"libx264", "libx265"}) {
        const Bytes stream = encode(encoder);
        if (stream.empty()) continue;
        const bool hevc = std::string(encoder) == "libx265";
        RecordingClient client;
        AnnexBParser parser(client);
        parser.setCodec(hevc ? AnnexBParser::Codec::hevc : AnnexBParser::Codec::h264);
        parser.ingest(stream, true);
        ASSERT_TRUE(parser.formatDescription()) << encoder;
        const Bytes sps = *parser.spsData();
        auto parse = [&](std::span<const std::uint8_t> nal) {
            return hevc ? video::annexb::parseHevcSps(nal).ok() : video::annexb::parseH264Sps(nal).ok();
        };
        ASSERT_TRUE(parse(sps));
        // Every truncation: either an error or (for trailing bits the reader
        // does not need) a result; copied so a read past the end would be
        // past a heap block.
        int errors = 0;
        for (std::size_t n = 0; n < sps.size(); ++n) {
            const Bytes cut(sps.begin(), sps.begin() + static_cast<std::ptrdiff_t>(n));
            errors += !parse(cut);
        }
        EXPECT_GE(errors, 4) << encoder;
        // Random damage never crashes.
        std::mt19937 random(11);
        for (int i = 0; i < 2000; ++i) {
            Bytes damaged = sps;
            damaged[hevc ? 2 + random() % (damaged.size() - 2) : 1 + random() % (damaged.size() - 1)] =
                static_cast<std::uint8_t>(random());
            (void)parse(damaged);
        }
        // A damaged set in the stream: no format, a clear error, no crash.
        Bytes bad = {0x00, 0x00, 0x00, 0x01};
        bad.insert(bad.end(), sps.begin(), sps.begin() + (hevc ? 4 : 3));
        parser.ingest(bad, true);
        EXPECT_FALSE(parser.formatDescription()) << encoder;
        const auto error = hevc ? video::annexb::parseHevcSps(*parser.spsData()).error()
                                : video::annexb::parseH264Sps(*parser.spsData()).error();
        EXPECT_EQ(error.code, video::annexb::ParameterSetError::Code::truncated);
        EXPECT_FALSE(error.describe().empty());
    }
}

TEST(ParameterSets, MismatchedIdsAndWrongTypesAreRefused) {
    // Minimal baseline SPS 16x16 (id 0) and a PPS that names SPS id 1.
    // profile 66, level 10, id ue(0)=1, log2_max_frame_num ue(0)=1, poc type
    // ue(0)=1, log2_max_poc ue(0)=1, refs ue(1)=010, gaps 0, width ue(0)=1,
    // height ue(0)=1, frame_mbs_only 1, direct8x8 1, cropping 0, stop bit.
    const Bytes sps = {0x67, 66, 0x00, 10, 0b1111'0100, 0b1111'0100};
    auto parsed = video::annexb::parseH264Sps(sps);
    ASSERT_TRUE(parsed.ok()) << parsed.error().describe();
    EXPECT_EQ(parsed->width, 16u);
    EXPECT_EQ(parsed->height, 16u);
    const Bytes ppsForOne = {0x68, 0b1010'0000};  // pps id 0, sps id 1
    EXPECT_EQ(video::annexb::makeH264Format(sps, ppsForOne).error().code,
              video::annexb::ParameterSetError::Code::mismatchedIds);
    const Bytes pps = {0x68, 0b1100'0000};
    EXPECT_TRUE(video::annexb::makeH264Format(sps, pps).ok());
    EXPECT_EQ(video::annexb::parseH264Sps(pps).error().code,
              video::annexb::ParameterSetError::Code::wrongNalType);
    EXPECT_EQ(video::annexb::parseHevcVps(Bytes{0x40}).error().code,
              video::annexb::ParameterSetError::Code::truncated);
}

}  // namespace
