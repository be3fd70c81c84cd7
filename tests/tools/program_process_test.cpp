// The built stand-in engine reading the application's program end to end
// (suite "BackendSimProgramProcess" holds the ctest lock
// "feltcast_program_port"): it finds the announced port, asks for a keyframe
// on its game socket, keeps the stream under its data root, and greets every
// game socket with its wish for the HEVC track.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/platform/temp_dir.h"
#include "tests/tools/sim_harness.h"
#include "tests/tools/tiny_program_server.h"
#include "tests/video/codecs/mpegts/media_tools.h"
#include "tools/backend-sim/program_requests.h"
#include "video/codecs/program_server/program_files.h"
#include "video/codecs/program_server/program_server_settings.h"

namespace backend_sim::testing {
namespace {

using Json = nlohmann::json;

TEST(BackendSimProgramProcess, ReadsTheAnnouncedProgramIntoItsDataRootAndAsksForKeyframes) {
    TempDir dir;
    auto server = video::ProgramServerSettings::fromEnvironment();
    server.portFile = (dir / "feltcast-compositor-port.txt").string();
    server.capabilityFile = (dir / "feltcast-compositor-program.json").string();
    TinyProgramServer live(server.basePort);
    ASSERT_TRUE(live.listening()) << "port " << server.basePort << " must be free";

    SimProcess sim(Settings{{"FELTCAST_SIM_SPEED", "1"},
                            {"FELTCAST_DATA_ROOT", dir.path().string()},
                            {"FC_PROGRAM_FILES_DIR", dir.path().string()},
                            {"FELTCAST_SIM_HEVC_KBPS", "6000"}});
    ASSERT_TRUE(sim.waitForLog("program: watching")) << sim.log();
    ASSERT_TRUE(waitForHealthStatus(sim.port, 200)) << sim.log();

    GameSocket socket(sim.port, "/ws/game-state");
    ASSERT_TRUE(socket.open());
    // The wish follows the greeting snapshot; a show step published while the
    // socket was joining may come between them.
    bool askedForHevc = false;
    std::string seen;
    for (int frames = 0; frames < 5 && !askedForHevc; ++frames) {
        auto frame = socket.read();
        ASSERT_TRUE(frame) << sim.log();
        askedForHevc = *frame == streamCodecsMessage(6000);
        seen += frame->substr(0, 60) + "\n";
    }
    EXPECT_TRUE(askedForHevc) << "the HEVC wish comes with the first frames; seen:\n" << seen;

    video::writePortFile(server, server.basePort);
    auto client = live.client(1);
    ASSERT_TRUE(client) << sim.log();
    bool askedForKeyframe = false;
    for (int frames = 0; frames < 50 && !askedForKeyframe; ++frames) {
        auto frame = socket.read();
        ASSERT_TRUE(frame) << sim.log();
        askedForKeyframe = *frame == requestKeyframeMessage();
    }
    EXPECT_TRUE(askedForKeyframe);

    const Bytes program = syntheticProgram(60, 7);
    ASSERT_TRUE(TinyProgramServer::send(client, program));
    client->cancel();
    ASSERT_TRUE(sim.waitForLog("program: the stream ended after " + std::to_string(program.size()) + " bytes"))
        << sim.log();
    std::vector<std::filesystem::path> raws;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "program"))
        if (entry.path().extension() == ".ts") raws.push_back(entry.path());
    ASSERT_EQ(raws.size(), 1u);
    EXPECT_EQ(mediatools::readFile(raws[0]), program);

    ::kill(sim.pid(), SIGTERM);
    const auto status = sim.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << sim.log();
}

}  // namespace
}  // namespace backend_sim::testing
