// The whole program path on real loopback ports (suites "ProgramServerPort*"
// hold the ctest lock "feltcast_program_port"): port choice, the one-client
// policy, warm-up black frames, embedded AAC silence, and the transport
// stream read back by our own reader and by ffprobe.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/surface/surface.h"
#include "tests/video/codecs/mpegts/media_tools.h"
#include "tests/video/codecs/mpegts/ts_reader.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/codecs/mpegts/ts_tables.h"
#include "video/compositor/video_pipeline_log.h"

namespace video {
namespace {

using namespace std::chrono_literals;

std::uint16_t basePort() {
    const char* base = std::getenv("FC_PROGRAM_PORT_BASE");
    return base ? static_cast<std::uint16_t>(std::atoi(base)) : 8899;
}

int listenOn(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until `bytes` have arrived, the peer closes, or the deadline passes.
std::vector<std::uint8_t> readFor(int fd, std::size_t bytes, std::chrono::seconds limit, bool* closed = nullptr) {
    std::vector<std::uint8_t> out;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint8_t buffer[65536];
    while (out.size() < bytes && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

template <class F>
bool waitFor(F condition, std::chrono::seconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

class ProgramServerPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("fc-program-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        options_.width = 640;
        options_.height = 360;
        options_.fps = 30;
        options_.broadcastVideoBitrateKbps = 2000;
        options_.server.basePort = basePort();
        options_.server.portFile = (dir_ / "port.txt").string();
        options_.server.capabilityFile = (dir_ / "program.json").string();
        options_.clearStalePorts = [this](std::uint16_t, std::uint16_t) { staleClears_ += 1; };
    }
    void TearDown() override {
        if (encoder_) encoder_->stop();
        for (int fd : held_) ::close(fd);
        std::filesystem::remove_all(dir_);
    }
    std::shared_ptr<H264CompositorEncoder> startEncoder() {
        encoder_ = std::make_shared<H264CompositorEncoder>(options_);
        EXPECT_TRUE(encoder_->start());
        return encoder_;
    }
    std::string slurp(const std::filesystem::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path dir_;
    H264CompositorEncoder::Options options_;
    std::shared_ptr<H264CompositorEncoder> encoder_;
    std::vector<int> held_;
    std::atomic<int> staleClears_{0};
};

TEST_F(ProgramServerPortTest, TakesTheFirstFreePortAndAnnouncesIt) {
    for (int i = 0; i < 2; ++i) {
        const int fd = listenOn(static_cast<std::uint16_t>(basePort() + i));
        ASSERT_GE(fd, 0) << "port " << basePort() + i << " must be free for this test";
        held_.push_back(fd);
    }
    const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto encoder = startEncoder();
    const auto snap = encoder->snapshot();
    EXPECT_EQ(snap.actualPort, basePort() + 2);
    EXPECT_EQ(slurp(dir_ / "port.txt"), std::to_string(basePort() + 2) + "\n");
    const std::string json = slurp(dir_ / "program.json");
    EXPECT_NE(json.find("{\"width\": 640, \"height\": 360, \"fps\": 30, \"bitrate_bps\": 2000000, \"hevc\": false, "
                        "\"hevc_bitrate_bps\": 0"),
              std::string::npos)
        << json;
    const auto at = json.find("\"written_at\": ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(json.substr(at + 14)), before, 2.0);
}

TEST_F(ProgramServerPortTest, AllPortsTakenFallsBackToTheRetryWithoutKillingAnyone) {
    for (int i = 0; i < 11; ++i) {
        const int fd = listenOn(static_cast<std::uint16_t>(basePort() + i));
        ASSERT_GE(fd, 0);
        held_.push_back(fd);
    }
    auto encoder = startEncoder();
    EXPECT_FALSE(encoder->snapshot().listening);
    EXPECT_EQ(encoder->snapshot().tcpServerRetryCount, 1);
    EXPECT_TRUE(waitFor([&] { return staleClears_.load() == 1; }));
    // Freeing one port lets the 1-second retry open it.
    ::close(held_[4]);
    held_.erase(held_.begin() + 4);
    EXPECT_TRUE(waitFor([&] { return encoder->snapshot().listening; }));
    EXPECT_EQ(encoder->snapshot().actualPort, basePort() + 4);
}

TEST_F(ProgramServerPortTest, ServesAFullProgramThatFfprobeReads) {
    auto encoder = startEncoder();
    const auto port = encoder->snapshot().actualPort;
    const int client = connectTo(port);
    ASSERT_GE(client, 0);
    // Warm-up black frames and AAC silence flow before the compositor feeds.
    auto bytes = readFor(client, 120'000, 15s);
    ASSERT_GT(bytes.size(), 60'000u);
    bytes.resize(bytes.size() / 188 * 188);
    const auto snap = encoder->snapshot();
    EXPECT_TRUE(snap.audioEnabled);
    EXPECT_GT(snap.debugFrameCount, 10);

    const auto packets = tstest::readPackets(bytes);
    std::map<std::uint16_t, int> perPid;
    for (const auto& p : packets) perPid[p.pid] += 1;
    EXPECT_GT(perPid[0x0100], 0) << "video";
    EXPECT_GT(perPid[0x0101], 0) << "audio";
    for (const auto& [pid, n] : perPid) {
        EXPECT_TRUE(pid == 0 || pid == 0x1000 || pid == 0x0100 || pid == 0x0101) << "unexpected PID " << pid;
    }
    const auto pes = tstest::reassemble(packets);
    std::uint64_t lastVideo = 0;
    bool first = true;
    for (const auto& p : pes) {
        if (p.pid != 0x0100) continue;
        if (!first) {
            // A loaded machine may make the warm-up skip a frame, never split one.
            EXPECT_GT(p.pts, lastVideo) << "strictly rising";
            EXPECT_EQ((p.pts - lastVideo) % 3000, 0u) << "whole frames on the 90 kHz grid";
        }
        lastVideo = p.pts;
        first = false;
    }

    const auto ffprobe = mediatools::findTool("ffprobe");
    if (!ffprobe) GTEST_SKIP() << "no ffprobe";
    const auto ts = dir_ / "program.ts";
    std::ofstream(ts, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
    const auto log = dir_ / "probe.txt";
    ASSERT_EQ(mediatools::run(*ffprobe,
                              {"-v", "error", "-show_entries",
                               "stream=codec_name,width,height,r_frame_rate,color_primaries,has_b_frames",
                               "-of", "compact", ts.string()},
                              log),
              0);
    const std::string probe = slurp(log);
    EXPECT_NE(probe.find("codec_name=h264|width=640|height=360"), std::string::npos) << probe;
    EXPECT_NE(probe.find("has_b_frames=0"), std::string::npos) << probe;
    EXPECT_NE(probe.find("r_frame_rate=30/1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("color_primaries=bt709"), std::string::npos) << probe;
    EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
    ::close(client);
}

TEST_F(ProgramServerPortTest, ClientPolicyRefusesWhileFeedingAndReplacesOtherwise) {
    auto encoder = startEncoder();
    const auto port = encoder->snapshot().actualPort;
    const int first = connectTo(port);
    ASSERT_GE(first, 0);
    ASSERT_FALSE(readFor(first, 1000, 10s).empty());
    // Before the compositor feeds, a newcomer replaces the first client.
    const int second = connectTo(port);
    ASSERT_GE(second, 0);
    bool firstClosed = false;
    readFor(first, SIZE_MAX, 10s, &firstClosed);
    EXPECT_TRUE(firstClosed);
    ASSERT_FALSE(readFor(second, 1000, 10s).empty());
    // While the compositor feeds, a third client is refused and the second stays.
    encoder->setCompositorIsFeeding(true);
    const int third = connectTo(port);
    ASSERT_GE(third, 0);
    bool thirdClosed = false;
    readFor(third, SIZE_MAX, 10s, &thirdClosed);
    EXPECT_TRUE(thirdClosed);
    EXPECT_TRUE(encoder->snapshot().hasClient);
    // A disconnect mid-stream clears the client and the feeding flag.
    ::close(second);
    EXPECT_TRUE(waitFor([&] { return !encoder->snapshot().hasClient; }));
    ::close(first);
    ::close(third);
}

TEST_F(ProgramServerPortTest, WatchdogRebuildsASessionWhoseOutputStops) {
    auto encoder = startEncoder();
    const int client = connectTo(encoder->snapshot().actualPort);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(waitFor([&] { return encoder->snapshot().debugFrameCount > 3; }));
    encoder->muteOutputForTesting(true);
    // Input keeps coming (warm-up) while nothing comes out: after 3 s the tick rebuilds.
    std::thread reader([client] { readFor(client, SIZE_MAX, 8s); });
    EXPECT_TRUE(waitFor([&] { return encoder->snapshot().sessionRebuilds == 1; }, 15s));
    encoder->muteOutputForTesting(false);
    EXPECT_TRUE(encoder->snapshot().hasSession);
    reader.join();
    ::close(client);
}

TEST_F(ProgramServerPortTest, StopClosesThePortAndRefusesAudio) {
    auto encoder = startEncoder();
    const auto port = encoder->snapshot().actualPort;
    encoder->stop();
    EXPECT_LT(connectTo(port), 0);
    encoder->startAudio();
    const auto snap = encoder->snapshot();
    EXPECT_EQ(snap.harnessRefusedStarts, 1);
    EXPECT_FALSE(snap.audioEnabled);
    EXPECT_FALSE(snap.hasSession);
}

TEST_F(ProgramServerPortTest, ClientAndTrafficReachThePipelineStatistics) {
    auto encoder = startEncoder();
    EXPECT_FALSE(isPipelineClientConnected());
    const int client = connectTo(encoder->snapshot().actualPort);
    ASSERT_GE(client, 0);
    EXPECT_TRUE(waitFor([] { return isPipelineClientConnected(); }));
    (void)runPipelineStatsReport();  // opens a fresh window
    ASSERT_GT(readFor(client, 40'000, 10s).size(), 0u);
    std::this_thread::sleep_for(600ms);
    const auto line = runPipelineStatsReport();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->find("Enc:0fps"), std::string::npos) << *line;
    EXPECT_EQ(line->find("Out:0.0Mbps"), std::string::npos) << *line;
    EXPECT_NE(line->find("✅"), std::string::npos) << *line;
    ::close(client);
    EXPECT_TRUE(waitFor([] { return !isPipelineClientConnected(); }));
}

// The HEVC copy of an HD program, wished for by the backend, runs beside the
// main track: announced in the PMT as stream type 0x24 on the second video
// PID, opened with its parameter sets, and in the capability file; dropping
// the wish removes all three.
TEST_F(ProgramServerPortTest, HevcSecondTrackIsServedAndAnnouncedWhileWanted) {
    ::setenv("FC_STREAM_HEVC", "1", 1);
    H264CompositorEncoder::setHEVCWish(true, 1'000'000);
    auto encoder = startEncoder();
    const int client = connectTo(encoder->snapshot().actualPort);
    ASSERT_GE(client, 0);
    auto bytes = readFor(client, 2000, 10s);  // the stream from its first byte
    ASSERT_FALSE(bytes.empty());
    encoder->refreshHEVCTrack();
    EXPECT_TRUE(waitFor([&] { return encoder->snapshot().secondTrack == HEVCStreamTrack::Kind::hevc; }));
    const auto more = readFor(client, 150'000, 20s);
    bytes.insert(bytes.end(), more.begin(), more.end());
    bytes.resize(bytes.size() / 188 * 188);
    const auto packets = tstest::readPackets(bytes);
    bool announced = false;
    for (const auto& p : packets) {
        if (p.pid != ts::kPmtPid || !p.unitStart) continue;
        // pointer, table header (8 bytes after the pointer), PCR PID, program info length, then 5-byte entries.
        const auto& s = p.payload;
        const std::size_t sectionLength = ((s[2] & 0x0F) << 8) | s[3];
        for (std::size_t at = 13; at + 5 <= 4 + sectionLength - 4; at += 5 + (((s[at + 3] & 0x0F) << 8) | s[at + 4]))
            if (s[at] == ts::kStreamTypeHevc && (((s[at + 1] & 0x1F) << 8) | s[at + 2]) == ts::kSecondTrackPid)
                announced = true;
    }
    EXPECT_TRUE(announced) << "PMT lists HEVC on the second video PID";
    const auto pes = tstest::reassemble(packets);
    const tstest::Pes* firstHevc = nullptr;
    for (const auto& p : pes)
        if (p.pid == ts::kSecondTrackPid) {
            firstHevc = &p;
            break;
        }
    ASSERT_NE(firstHevc, nullptr) << "second-track PES on PID 0x0102";
    ASSERT_GE(firstHevc->payload.size(), 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(firstHevc->payload.begin(), firstHevc->payload.begin() + 6),
              (std::vector<std::uint8_t>{0, 0, 0, 1, 0x40, 0x01}))
        << "the track opens with a keyframe led by its VPS";
    EXPECT_NE(slurp(dir_ / "program.json").find("\"hevc\": true"), std::string::npos);

    H264CompositorEncoder::setHEVCWish(false, 0);
    encoder->refreshHEVCTrack();
    EXPECT_TRUE(waitFor([&] { return !encoder->snapshot().secondTrack; }));
    EXPECT_TRUE(waitFor([&] { return slurp(dir_ / "program.json").find("\"hevc\": false") != std::string::npos; }));
    ::unsetenv("FC_STREAM_HEVC");
    ::close(client);
}

}  // namespace
}  // namespace video
