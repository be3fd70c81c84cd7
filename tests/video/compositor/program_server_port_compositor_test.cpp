// End to end on a real port (suite "ProgramServerPort*", under the ctest
// lock): headless compositing, overlay on black, through the real program
// encoder; the MPEG-TS read from the port holds H.264 at the program size
// and rate and AAC, with rising timestamps.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dispatch/main_queue.h"
#include "tests/video/codecs/mpegts/media_tools.h"
#include "tests/video/codecs/mpegts/ts_reader.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/compositor/video_compositor.h"

namespace {

using namespace std::chrono_literals;
using platform::dispatch::MainQueue;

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

TEST(ProgramServerPortCompositor, HeadlessOverlayOnBlackReachesTheClientAsH264AndAAC) {
    MainQueue::adoptCurrentThread();
    VideoCompositor::setBroadcastResolutionSettingMirror("1280x720");
    VideoCompositor::resetProgramFormatCacheForTesting();
    const auto dir = std::filesystem::temp_directory_path() / ("fc-comp-port-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    auto env = VideoCompositor::Environment::standard();
    env.pipePath = (dir / "pipe").string();
    env.useNativeOverlayForBroadcast = false;  // overlay on black without a GL context
    std::weak_ptr<VideoCompositor> weakCompositor;
    env.makeEncoder = [&dir, &weakCompositor](int w, int h, int fps) {
        video::H264CompositorEncoder::Options options;
        options.width = w;
        options.height = h;
        options.fps = fps;
        options.broadcastVideoBitrateKbps = 2000;
        options.server = video::ProgramServerSettings::fromEnvironment();  // FC_PROGRAM_PORT_BASE
        options.server.portFile = (dir / "port.txt").string();
        options.server.capabilityFile = (dir / "program.json").string();
        options.clearStalePorts = [](std::uint16_t, std::uint16_t) {};
        options.overlayOnlyFrame = [weakCompositor] {
            auto c = weakCompositor.lock();
            return c ? c->overlayFramePixelBuffer() : nullptr;
        };
        return std::make_shared<video::H264CompositorEncoder>(options);
    };
    auto compositor = VideoCompositor::create(env);
    weakCompositor = compositor;
    compositor->startCompositingHeadless();
    compositor->ensureEncoder(true);  // what a scene start asks: program audio on
    auto encoder = compositor->h264Encoder();
    ASSERT_NE(encoder, nullptr);
    ASSERT_TRUE(compositor->encoderStarted());
    const auto port = encoder->snapshot().actualPort;
    EXPECT_TRUE(std::filesystem::exists(dir / "port.txt"));

    const int client = connectTo(port);
    ASSERT_GE(client, 0);
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::uint8_t buffer[65536];
    while (std::chrono::steady_clock::now() < deadline && bytes.size() < 400'000) {
        MainQueue::drain();
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (compositor->tickStats().encodedFrames >= 60) break;
    }
    ::close(client);
    EXPECT_GE(compositor->tickStats().encodedFrames, 1) << "the compositor fed the encoder";
    ASSERT_GT(bytes.size(), 188u * 10);

    const auto packets = tstest::readPackets(std::span<const std::uint8_t>(bytes.data(), bytes.size() / 188 * 188));
    const auto pes = tstest::reassemble(packets);
    std::uint64_t last = 0;
    int video = 0;
    for (const auto& p : pes) {
        if (p.pid != 0x0100) continue;
        if (video++ > 0) {
            EXPECT_GT(p.pts, last) << "video timestamps rise";
        }
        last = p.pts;
    }
    EXPECT_GT(video, 5);

    compositor->stopCompositingAndEncoder();
    compositor->tcpQueue().sync([] {});
    EXPECT_EQ(compositor->h264Encoder(), nullptr);

    const auto ffprobe = mediatools::findTool("ffprobe");
    if (!ffprobe) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "ffprobe not installed: stream checked by our own reader only";
    }
    const auto ts = dir / "program.ts";
    std::ofstream(ts, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
    const auto log = dir / "probe.txt";
    ASSERT_EQ(mediatools::run(*ffprobe,
                              {"-v", "error", "-show_entries", "stream=codec_name,width,height,r_frame_rate", "-of",
                               "compact", ts.string()},
                              log),
              0);
    std::ifstream in(log);
    const std::string probe{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(probe.find("codec_name=h264|width=1280|height=720"), std::string::npos) << probe;
    EXPECT_NE(probe.find("r_frame_rate=" + std::to_string(VideoCompositor::programFrameRate()) + "/1"),
              std::string::npos)
        << probe;
    EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
    std::filesystem::remove_all(dir);
    MainQueue::drain();
}

}  // namespace
