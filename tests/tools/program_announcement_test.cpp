// How the stand-in engine reads the application's program announcements, and
// the typed messages it sends the application about the program stream.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/temp_dir.h"
#include "tools/backend-sim/program_announcement.h"
#include "tools/backend-sim/program_recorder.h"
#include "tools/backend-sim/program_requests.h"
#include "tools/backend-sim/show_hub.h"

namespace backend_sim {
namespace {

void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

TEST(ProgramAnnouncement, TakesOnlyFreshWellFormedPortFilesOfOurOwn) {
    TempDir dir;
    const auto file = dir / "port.txt";
    const timespec start = fileClockNow();
    EXPECT_EQ(readPortFile(file, start).kind, PortAnnouncement::Kind::missing);

    struct Case {
        std::string text;
        PortAnnouncement::Kind kind;
        std::uint16_t port;
    };
    const std::vector<Case> cases = {
        {"8901\n", PortAnnouncement::Kind::fresh, 8901},  {"8899", PortAnnouncement::Kind::fresh, 8899},
        {"", PortAnnouncement::Kind::invalid, 0},         {"\n", PortAnnouncement::Kind::invalid, 0},
        {"89a1\n", PortAnnouncement::Kind::invalid, 0},   {"8901\n\n", PortAnnouncement::Kind::invalid, 0},
        {"0\n", PortAnnouncement::Kind::invalid, 0},      {"65536\n", PortAnnouncement::Kind::invalid, 0},
        {"-8901\n", PortAnnouncement::Kind::invalid, 0},  {std::string(64, '1'), PortAnnouncement::Kind::invalid, 0},
    };
    for (const auto& c : cases) {
        write(file, c.text);
        const auto read = readPortFile(file, start);
        EXPECT_EQ(read.kind, c.kind) << '"' << c.text << '"';
        EXPECT_EQ(read.port, c.port) << '"' << c.text << '"';
    }

    // An earlier run's file, and a link planted in the shared folder.
    write(file, "8901\n");
    const timespec old[2] = {{start.tv_sec - 60, 0}, {start.tv_sec - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    EXPECT_EQ(readPortFile(file, start).kind, PortAnnouncement::Kind::stale);
    const auto target = dir / "elsewhere.txt";
    write(target, "8901\n");
    const auto link = dir / "link.txt";
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(readPortFile(link, start).kind, PortAnnouncement::Kind::invalid);
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(readPortFile(dir / "folder", start).kind, PortAnnouncement::Kind::invalid);
}

TEST(ProgramAnnouncement, SummarisesAFreshCapabilityFile) {
    TempDir dir;
    const auto file = dir / "program.json";
    const timespec start = fileClockNow();
    write(file,
          "{\"width\": 1920, \"height\": 1080, \"fps\": 30, \"bitrate_bps\": 6000000, \"hevc\": true, "
          "\"hevc_bitrate_bps\": 4000000, \"hevc_capable\": true, \"hd\": false, \"hd_capable\": true, "
          "\"written_at\": 1797000000.25}\n");
    EXPECT_EQ(readCapabilities(file, start),
              "1920x1080 at 30 fps, 6000000 b/s; HEVC track yes (4000000 b/s, capable yes); 1080p copy no "
              "(capable yes)");
    write(file, "{\"width\": 1920,");
    EXPECT_FALSE(readCapabilities(file, start));
    const timespec later = {start.tv_sec + 60, 0};
    write(file, "{}\n");
    EXPECT_FALSE(readCapabilities(file, later));  // written before that start
}

TEST(ProgramAnnouncement, FilesLiveInTheApplicationsFolderOrTmp) {
    TempDir dir;
    EXPECT_EQ(ProgramFilePaths::in(dir.path().string()).portFile, dir / "feltcast-compositor-port.txt");
    EXPECT_EQ(ProgramFilePaths::in(dir.path().string()).capabilityFile, dir / "feltcast-compositor-program.json");
    EXPECT_EQ(ProgramFilePaths::in("").portFile, "/tmp/feltcast-compositor-port.txt");
    EXPECT_EQ(ProgramFilePaths::in((dir / "missing").string()).portFile, "/tmp/feltcast-compositor-port.txt");
    EXPECT_EQ(ProgramFilePaths::in("relative").capabilityFile, "/tmp/feltcast-compositor-program.json");
}

TEST(ProgramRecorderSetup, FfmpegBinWinsOnlyWhenItIsAnExecutableFile) {
    TempDir dir;
    const auto fake = dir / "my-ffmpeg";
    write(fake, "#!/bin/sh\n");
    ::chmod(fake.c_str(), 0700);
    EXPECT_EQ(findFfmpeg(fake.string()), fake);
    const auto fromPath = findFfmpeg("");
    for (const auto& bad : std::vector<std::string>{"ffmpeg", (dir / "missing").string(), dir.path().string()})
        EXPECT_EQ(findFfmpeg(bad), fromPath) << bad;
    ::chmod(fake.c_str(), 0600);
    EXPECT_EQ(findFfmpeg(fake.string()), fromPath);
}

class Collector : public ShowListener {
public:
    void onSnapshot(std::shared_ptr<const std::string>) override {}
    void onMessage(std::shared_ptr<const std::string> message) override { messages.push_back(*message); }
    std::vector<std::string> messages;
};

TEST(ProgramRequests, TypedMessagesReachEveryGameSocketAsTheApplicationParsesThem) {
    EXPECT_EQ(requestKeyframeMessage(), R"({"type":"request_keyframe"})");
    EXPECT_EQ(streamCodecsMessage(6000), R"({"type":"stream_codecs","hevc":true,"hevc_kbps":6000})");
    EXPECT_EQ(streamCodecsMessage(0), R"({"type":"stream_codecs","hevc":true,"hevc_kbps":0})");

    ShowHub hub;
    auto a = std::make_shared<Collector>();
    auto b = std::make_shared<Collector>();
    hub.subscribe(a);
    hub.subscribe(b);
    hub.announce(requestKeyframeMessage());
    EXPECT_EQ(a->messages, std::vector<std::string>{requestKeyframeMessage()});
    EXPECT_EQ(b->messages, a->messages);
    EXPECT_TRUE(hub.greeting().empty());
    hub.setGreeting({streamCodecsMessage(6000)});
    EXPECT_EQ(hub.greeting(), std::vector<std::string>{streamCodecsMessage(6000)});
}

}  // namespace
}  // namespace backend_sim
