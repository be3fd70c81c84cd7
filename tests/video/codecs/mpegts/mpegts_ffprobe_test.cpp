// The muxer's stream read back by ffprobe and decoded by ffmpeg: real H.264,
// HEVC and AAC made by ffmpeg at test time. Skipped when ffmpeg is absent.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

#include "tests/platform/temp_dir.h"
#include "tests/video/codecs/mpegts/elementary_streams.h"
#include "tests/video/codecs/mpegts/media_tools.h"
#include "video/codecs/mpegts/mpegts_muxer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using mediatools::AccessUnit;
using mediatools::accessUnits;
using mediatools::adtsFrames;

class MpegtsFfprobe : public ::testing::Test {
protected:
    void SetUp() override {
        ffmpeg_ = mediatools::findTool("ffmpeg");
        ffprobe_ = mediatools::findTool("ffprobe");
        if (!ffmpeg_ || !ffprobe_) {
            GTEST_SKIP() << "ffmpeg/ffprobe not installed (scripts/setup.sh installs them): "
                            "the read-back of the program stream is not checked";
        }
    }
    TempDir dir_;
    std::optional<std::filesystem::path> ffmpeg_;
    std::optional<std::filesystem::path> ffprobe_;
};

TEST_F(MpegtsFfprobe, ProgramWithAudioAndSecondTrackReadsBack) {
    if (!mediatools::hasEncoder(*ffmpeg_, "libx264", dir_.path())) GTEST_SKIP() << "no libx264";
    const bool withHevc = mediatools::hasEncoder(*ffmpeg_, "libx265", dir_.path());
    const int frames = 30;
    const auto h264 = accessUnits(
        mediatools::encodeTestPattern(*ffmpeg_, dir_.path(), "libx264", 320, 240, frames), false);
    ASSERT_EQ(h264.size(), static_cast<std::size_t>(frames));
    std::vector<AccessUnit> hevc;
    if (withHevc) {
        hevc = accessUnits(mediatools::encodeTestPattern(*ffmpeg_, dir_.path(), "libx265", 320,
                                                         240, frames, {"-x265-params", "log-level=error"}),
                           true);
        ASSERT_EQ(hevc.size(), static_cast<std::size_t>(frames));
    }
    const auto aacPath = dir_ / "audio.aac";
    ASSERT_EQ(mediatools::run(*ffmpeg_,
                              {"-hide_banner", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=48000", "-t", "1", "-c:a", "aac",
                               "-f", "adts", aacPath.string()},
                              dir_ / "aac.log"),
              0);
    const auto audio = adtsFrames(mediatools::readFile(aacPath));
    ASSERT_GT(audio.size(), 40u);

    video::MPEGTSMuxer muxer;
    muxer.enableAudio();
    if (withHevc) muxer.setSecondTrack(true, 0x24);
    Bytes stream;
    auto append = [&](const Bytes& b) { stream.insert(stream.end(), b.begin(), b.end()); };
    // Host-clock-like epoch; audio on a 48 kHz timescale, video at 90 kHz.
    const std::int64_t base = 123456;
    std::size_t a = 0;
    for (int i = 0; i < frames; ++i) {
        const auto time = video::MediaTime::make(base * 90 + i * 3000, 90000);
        append(muxer.muxVideo(h264[i].bytes, time, h264[i].keyframe));
        if (withHevc) append(muxer.muxHEVC(hevc[i].bytes, time, hevc[i].keyframe));
        while (a < audio.size() && static_cast<std::int64_t>(a) * 1024 * 90000 / 48000 <= i * 3000) {
            append(muxer.muxAudio(audio[a], video::MediaTime::make(base * 48 + a * 1024, 48000)));
            ++a;
        }
    }
    const auto tsPath = dir_ / "program.ts";
    std::ofstream(tsPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));

    const auto jsonPath = dir_ / "probe.json";
    ASSERT_EQ(mediatools::run(*ffprobe_,
                              {"-v", "error", "-show_streams", "-show_packets", "-of", "json", "-o",
                               jsonPath.string(), tsPath.string()},
                              dir_ / "probe.log"),
              0);
    std::ifstream in(jsonPath);
    const auto probe = nlohmann::json::parse(in);
    std::map<std::string, nlohmann::json> byCodec;
    for (const auto& s : probe.at("streams")) byCodec[s.at("codec_name").get<std::string>()] = s;
    ASSERT_EQ(probe.at("streams").size(), withHevc ? 3u : 2u);
    ASSERT_TRUE(byCodec.count("h264"));
    EXPECT_EQ(byCodec["h264"]["width"], 320);
    EXPECT_EQ(byCodec["h264"]["height"], 240);
    EXPECT_EQ(byCodec["h264"]["id"], "0x100");
    ASSERT_TRUE(byCodec.count("aac"));
    EXPECT_EQ(byCodec["aac"]["sample_rate"], "48000");
    EXPECT_EQ(byCodec["aac"]["id"], "0x101");
    if (withHevc) {
        ASSERT_TRUE(byCodec.count("hevc"));
        EXPECT_EQ(byCodec["hevc"]["id"], "0x102");
        EXPECT_EQ(byCodec["hevc"]["width"], 320);
    }

    std::map<int, std::vector<std::int64_t>> pts;
    for (const auto& p : probe.at("packets")) pts[p.at("stream_index").get<int>()].push_back(p.at("pts").get<std::int64_t>());
    const int videoIndex = byCodec["h264"]["index"];
    const int audioIndex = byCodec["aac"]["index"];
    ASSERT_EQ(pts[videoIndex].size(), static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) EXPECT_EQ(pts[videoIndex][i], i * 3000);
    EXPECT_EQ(pts[audioIndex].size(), a);
    EXPECT_EQ(pts[audioIndex].front(), 0);
    EXPECT_EQ(pts[audioIndex][1], 1920);
    if (withHevc) {
        EXPECT_EQ(pts[byCodec["hevc"]["index"].get<int>()].size(), static_cast<std::size_t>(frames));
    }

    // A full decode reports nothing.
    const auto decodeLog = dir_ / "decode.log";
    ASSERT_EQ(mediatools::run(*ffmpeg_, {"-hide_banner", "-nostdin", "-v", "warning", "-i",
                                         tsPath.string(), "-map", "0", "-f", "null", "-"},
                              decodeLog),
              0);
    const auto log = mediatools::readFile(decodeLog);
    EXPECT_EQ(std::string(log.begin(), log.end()), "");
}

}  // namespace
