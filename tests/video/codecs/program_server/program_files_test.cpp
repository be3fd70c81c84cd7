// The port and capability files and the stream switches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "video/codecs/program_server/program_files.h"
#include "video/codecs/program_server/program_listener.h"
#include "video/planning/stream_tuning.h"

namespace video {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ProgramFiles, CapabilityJSONHasTheFieldsInOrder) {
    ProgramCapabilities c;
    c.width = 1920;
    c.height = 1080;
    c.fps = 30;
    c.bitrateBps = 6'000'000;
    c.hevcCapable = false;
    c.hdCapable = true;
    c.writtenAt = 1700000000.25;
    EXPECT_EQ(programCapabilitiesJSON(c),
              "{\"width\": 1920, \"height\": 1080, \"fps\": 30, \"bitrate_bps\": 6000000, \"hevc\": false, "
              "\"hevc_bitrate_bps\": 0, \"hevc_capable\": false, \"hd\": false, \"hd_capable\": true, "
              "\"written_at\": 1700000000.25}\n");
}

TEST(ProgramFiles, WrittenWholeThroughARename) {
    const auto dir = std::filesystem::temp_directory_path() / ("fc-files-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ProgramServerSettings settings;
    settings.portFile = (dir / "port.txt").string();
    settings.capabilityFile = (dir / "program.json").string();
    writePortFile(settings, 8901);
    EXPECT_EQ(slurp(settings.portFile), "8901\n");
    const auto mode = std::filesystem::status(settings.portFile).permissions();
    EXPECT_EQ(mode & std::filesystem::perms::others_read, std::filesystem::perms::none);
    writeCapabilityFile(settings, ProgramCapabilities{});
    EXPECT_EQ(slurp(settings.capabilityFile).back(), '\n');
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++entries;
    EXPECT_EQ(entries, 2) << "no temporary file left behind";
    std::filesystem::remove_all(dir);
}

TEST(ProgramFiles, ConstantRateAndHevcSwitches) {
    ::unsetenv("FC_STREAM_CBR_OFF");
    ::unsetenv("FC_STREAM_CBR");
    ::unsetenv("FC_STREAM_HEVC");
    StreamTuning::setOverrides({});
    EXPECT_TRUE(streamConstantRateDisabled()) << "off when nothing asks for it";
    ::setenv("FC_STREAM_CBR", "1", 1);
    EXPECT_FALSE(streamConstantRateDisabled());
    ::setenv("FC_STREAM_CBR_OFF", "1", 1);
    EXPECT_TRUE(streamConstantRateDisabled()) << "the first rule wins";
    ::unsetenv("FC_STREAM_CBR_OFF");
    ::unsetenv("FC_STREAM_CBR");
    StreamTuning::setOverrides({{"constant_rate", 0.7}});
    EXPECT_FALSE(streamConstantRateDisabled());

    EXPECT_FALSE(streamHEVCForYouTubeEnabled());
    StreamTuning::setOverrides({{"hevc_youtube", 0.2}});
    EXPECT_FALSE(streamHEVCForYouTubeEnabled());
    ::setenv("FC_STREAM_HEVC", "1", 1);
    EXPECT_TRUE(streamHEVCForYouTubeEnabled()) << "a low override still lets the environment turn it on";
    ::unsetenv("FC_STREAM_HEVC");
    StreamTuning::setOverrides({{"hevc_youtube", 0.5}});
    EXPECT_TRUE(streamHEVCForYouTubeEnabled());
    StreamTuning::setOverrides({});
}

TEST(ProgramListener, LoopbackAddresses) {
    for (const char* yes : {"localhost", "127.0.0.1", "127.8.9.1", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(isLoopbackAddress(yes)) << yes;
    for (const char* no : {"10.0.0.1", "::ffff:10.0.0.1", "fe80::1", "example.com", ""})
        EXPECT_FALSE(isLoopbackAddress(no)) << no;
}

}  // namespace
}  // namespace video
