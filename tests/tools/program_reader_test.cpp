// The stand-in engine's program reader against a real program listener on the
// application's program ports (suites "BackendSimProgram*" hold the ctest lock
// "feltcast_program_port"): stale announcements, the raw program kept byte for
// byte, reconnection at the end of a stream, and ffmpeg's recording read back
// by ffprobe.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

#include "tests/platform/temp_dir.h"
#include "tests/tools/tiny_program_server.h"
#include "tests/video/codecs/mpegts/elementary_streams.h"
#include "tests/video/codecs/mpegts/media_tools.h"
#include "tools/backend-sim/program_announcement.h"
#include "tools/backend-sim/program_reader.h"
#include "tools/backend-sim/program_recorder.h"
#include "video/codecs/mpegts/mpegts_muxer.h"
#include "video/codecs/program_server/program_files.h"
#include "video/codecs/program_server/program_server_settings.h"

namespace backend_sim {
namespace {

using namespace std::chrono_literals;
using namespace testing;

void setAgeSeconds(const std::filesystem::path& file, int seconds) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{now.tv_sec - seconds, 0}, {now.tv_sec - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class BackendSimProgramReader : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = video::ProgramServerSettings::fromEnvironment();
        server_.portFile = (dir_ / "feltcast-compositor-port.txt").string();
        server_.capabilityFile = (dir_ / "feltcast-compositor-program.json").string();
        settings_.files = ProgramFilePaths::in(dir_.path().string());
        settings_.outputFolder = dir_ / "data" / "program";
        settings_.pollInterval = 20ms;
        settings_.retryInterval = 50ms;
        settings_.onConnected = [this] { ++keyframeRequests_; };
    }
    std::unique_ptr<ProgramReader> startReader() {
        settings_.notBefore = fileClockNow();
        auto reader = std::make_unique<ProgramReader>(settings_);
        reader->start();
        return reader;
    }
    std::uint16_t port(int offset) const { return static_cast<std::uint16_t>(server_.basePort + offset); }

    TempDir dir_;
    video::ProgramServerSettings server_;
    ProgramReaderSettings settings_;
    std::atomic<int> keyframeRequests_{0};
};

TEST_F(BackendSimProgramReader, IgnoresStaleAnnouncementsKeepsEachStreamExactlyAndReconnects) {
    TinyProgramServer stale(port(0));
    TinyProgramServer live(port(1));
    ASSERT_TRUE(stale.listening() && live.listening()) << "ports " << port(0) << "-" << port(1) << " must be free";
    // An earlier run's port file, still naming a listening port.
    video::writePortFile(server_, port(0));
    setAgeSeconds(server_.portFile, 3600);

    auto reader = startReader();
    ASSERT_TRUE(waitFor([&] { return reader->status().stalePortFiles == 1; }));
    video::writePortFile(server_, port(1));

    const Bytes first = syntheticProgram(90, 1);
    const Bytes second = syntheticProgram(45, 2);
    auto client = live.client(1);
    ASSERT_TRUE(client);
    ASSERT_TRUE(TinyProgramServer::send(client, first));
    client->cancel();  // the end of the stream
    ASSERT_TRUE(waitFor([&] { return reader->status().sessions.size() == 1; }));

    client = live.client(2);  // it comes back for a fresh stream
    ASSERT_TRUE(client);
    ASSERT_TRUE(TinyProgramServer::send(client, second, 1000));  // pieces across packet borders
    client->cancel();
    ASSERT_TRUE(waitFor([&] { return reader->status().sessions.size() == 2; }));
    reader->stop();

    const auto status = reader->status();
    EXPECT_EQ(stale.connectionCount(), 0u);
    EXPECT_EQ(status.stalePortFiles, 1);
    EXPECT_GE(status.connections, 2);  // and maybe a third, waiting for the next stream
    EXPECT_EQ(keyframeRequests_.load(), status.connections);
    ASSERT_EQ(status.sessions.size(), 2u);
    EXPECT_NE(status.sessions[0].raw, status.sessions[1].raw);
    EXPECT_EQ(status.sessions[0].bytes, first.size());
    EXPECT_EQ(mediatools::readFile(status.sessions[0].raw), first);
    EXPECT_EQ(mediatools::readFile(status.sessions[1].raw), second);
    EXPECT_EQ(status.sessions[0].raw.parent_path(), settings_.outputFolder);
    EXPECT_FALSE(status.sessions[0].recording);  // no ffmpeg given: the raw program only
}

TEST_F(BackendSimProgramReader, ARefusedClientLeavesNoFilesAndComesBack) {
    TinyProgramServer live(port(0));
    ASSERT_TRUE(live.listening());
    auto reader = startReader();
    video::writePortFile(server_, port(0));
    auto refused = live.client(1);
    ASSERT_TRUE(refused);
    refused->cancel();
    auto client = live.client(2);
    ASSERT_TRUE(client);
    const Bytes program = syntheticProgram(10, 3);
    ASSERT_TRUE(TinyProgramServer::send(client, program));
    client->cancel();
    ASSERT_TRUE(waitFor([&] { return reader->status().sessions.size() == 1; }));
    reader->stop();
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(settings_.outputFolder)) files += entry.exists();
    EXPECT_EQ(files, 1u);  // only the one raw program
    EXPECT_EQ(mediatools::readFile(reader->status().sessions[0].raw), program);
}

class BackendSimProgramRecording : public BackendSimProgramReader {
protected:
    void SetUp() override {
        BackendSimProgramReader::SetUp();
        ffmpeg_ = mediatools::findTool("ffmpeg");
        ffprobe_ = mediatools::findTool("ffprobe");
        if (!ffmpeg_ || !ffprobe_) GTEST_SKIP() << "ffmpeg/ffprobe not installed (scripts/setup.sh installs them)";
        if (!mediatools::hasEncoder(*ffmpeg_, "libx264", dir_.path())) GTEST_SKIP() << "no libx264";
    }

    // H.264 test pattern and AAC tone, through the program muxer.
    Bytes realProgram(int seconds) {
        const auto video = mediatools::accessUnits(
            mediatools::encodeTestPattern(*ffmpeg_, dir_.path(), "libx264", 320, 240, 30 * seconds), false);
        const auto aacPath = dir_ / "audio.aac";
        EXPECT_EQ(mediatools::run(*ffmpeg_,
                                  {"-hide_banner", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "sine=frequency=440:sample_rate=48000", "-t", std::to_string(seconds), "-c:a",
                                   "aac", "-f", "adts",
                                   aacPath.string()},
                                  dir_ / "aac.log"),
                  0);
        const auto audio = mediatools::adtsFrames(mediatools::readFile(aacPath));
        EXPECT_EQ(video.size(), 30u * seconds);
        video::MPEGTSMuxer muxer;
        muxer.enableAudio();
        Bytes out;
        std::size_t a = 0;
        for (std::size_t i = 0; i < video.size(); ++i) {
            auto packets = muxer.muxVideo(video[i].bytes,
                                          video::MediaTime::make(static_cast<std::int64_t>(i) * 3000, 90000),
                                          video[i].keyframe);
            out.insert(out.end(), packets.begin(), packets.end());
            while (a < audio.size() && static_cast<std::int64_t>(a) * 1024 * 90000 / 48000 <=
                                           static_cast<std::int64_t>(i) * 3000) {
                packets = muxer.muxAudio(audio[a], video::MediaTime::make(static_cast<std::int64_t>(a) * 1024, 48000));
                out.insert(out.end(), packets.begin(), packets.end());
                ++a;
            }
        }
        return out;
    }

    std::map<std::string, nlohmann::json> probeStreams(const std::filesystem::path& file) {
        const auto json = dir_ / (file.filename().string() + ".probe.json");
        EXPECT_EQ(mediatools::run(*ffprobe_, {"-v", "error", "-show_streams", "-of", "json", "-o", json.string(),
                                              file.string()},
                                  dir_ / "probe.log"),
                  0);
        std::ifstream in(json);
        const auto probe = nlohmann::json::parse(in, nullptr, false);
        std::map<std::string, nlohmann::json> byCodec;
        if (probe.is_object())
            for (const auto& s : probe.value("streams", nlohmann::json::array()))
                byCodec[s.value("codec_name", "")] = s;
        return byCodec;
    }

    std::optional<std::filesystem::path> ffmpeg_;
    std::optional<std::filesystem::path> ffprobe_;
};

TEST_F(BackendSimProgramRecording, FfmpegRecordsAPlayableProgramAndIsInterruptedOnStop) {
    const Bytes program = realProgram(1);
    ASSERT_FALSE(program.empty());
    // Long enough for ffmpeg to be done probing and writing while it runs.
    const Bytes longProgram = realProgram(8);
    TinyProgramServer live(port(0));
    ASSERT_TRUE(live.listening());
    settings_.ffmpeg = findFfmpeg(ffmpeg_->string());
    ASSERT_EQ(settings_.ffmpeg, *ffmpeg_);
    auto reader = startReader();
    video::writePortFile(server_, port(0));

    auto client = live.client(1);
    ASSERT_TRUE(client);
    ASSERT_TRUE(TinyProgramServer::send(client, program));
    client->cancel();
    ASSERT_TRUE(waitFor([&] { return reader->status().sessions.size() == 1; }));

    // The next stream is still running when the engine stops.
    client = live.client(2);
    ASSERT_TRUE(client);
    ASSERT_TRUE(TinyProgramServer::send(client, longProgram));
    ASSERT_TRUE(waitFor([&] {
        std::error_code ec;
        std::size_t raws = 0;
        for (const auto& entry : std::filesystem::directory_iterator(settings_.outputFolder, ec))
            raws += entry.path().extension() == ".ts" && entry.file_size() == longProgram.size();
        return raws == 1;
    }));
    // ...and once ffmpeg has read it (so it is past probing the stream).
    ASSERT_TRUE(waitFor([&] {
        const auto pid = reader->status().recorderPid;
        std::ifstream io("/proc/" + std::to_string(pid.value_or(0)) + "/io");
        std::string key;
        std::uint64_t value = 0;
        while (io >> key >> value)
            if (key == "rchar:") return value >= longProgram.size();
        return false;
    }));
    reader->stop();

    const auto status = reader->status();
    ASSERT_EQ(status.sessions.size(), 2u);
    EXPECT_EQ(mediatools::readFile(status.sessions[0].raw), program);
    EXPECT_EQ(mediatools::readFile(status.sessions[1].raw), longProgram);
    for (const auto& session : status.sessions) {
        SCOPED_TRACE(session.raw.string());
        ASSERT_TRUE(session.recording);
        auto streams = probeStreams(*session.recording);
        ASSERT_TRUE(streams.count("h264"));
        EXPECT_EQ(streams["h264"]["width"], 320);
        EXPECT_EQ(streams["h264"]["height"], 240);
        ASSERT_TRUE(streams.count("aac"));
        EXPECT_EQ(streams["aac"]["sample_rate"], "48000");
    }
    // The finished stream: ffmpeg ended by itself at the end of its input,
    // and the recording decodes without a word.
    EXPECT_EQ(status.sessions[0].ffmpegExit, 0);
    EXPECT_TRUE(status.sessions[1].ffmpegExit.has_value()) << "SIGINT, not SIGKILL, ends it";
    const auto decodeLog = dir_ / "decode.log";
    ASSERT_EQ(mediatools::run(*ffmpeg_, {"-hide_banner", "-nostdin", "-v", "warning", "-i",
                                         status.sessions[0].recording->string(), "-map", "0", "-f", "null", "-"},
                              decodeLog),
              0);
    const auto log = mediatools::readFile(decodeLog);
    EXPECT_EQ(std::string(log.begin(), log.end()), "");
}

}  // namespace
}  // namespace backend_sim
