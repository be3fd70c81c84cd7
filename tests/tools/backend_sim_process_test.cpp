// End-to-end checks of the built simulator: each test starts it on a free
// loopback port (ctest serialises them with a resource lock).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/tools/sim_harness.h"

namespace backend_sim::testing {
namespace {

using Json = nlohmann::json;
using beast::http::verb;

bool isSnapshot(const Json& frame) { return frame.is_object() && !frame.contains("type") && frame.contains("seats"); }

TEST(BackendSimProcess, ServesHealthSnapshotAndALiveGameSocket) {
    SimProcess sim(Settings{{"FELTCAST_SIM_SPEED", "100"}, {"FELTCAST_SIM_SEATS", "7"}});
    ASSERT_TRUE(waitForHealthStatus(sim.port, 200)) << sim.log();

    const auto snapshot = httpRequest(sim.port, verb::get, "/api/snapshot");
    ASSERT_EQ(snapshot.status, 200);
    const Json fetched = Json::parse(snapshot.body);
    EXPECT_EQ(fetched["num_seats"], 7);
    EXPECT_GE(fetched["state_version"].get<std::int64_t>(), 1);

    GameSocket socket(sim.port, "/ws/game-state");
    ASSERT_TRUE(socket.open());
    auto first = socket.read();
    ASSERT_TRUE(first);
    ASSERT_TRUE(isSnapshot(Json::parse(*first))) << "the first frame is the current snapshot";

    std::int64_t lastVersion = Json::parse(*first)["state_version"];
    int snapshots = 0;
    bool sawHeartbeat = false, sawTypedMessage = false, sawPong = false, pinged = false;
    while (snapshots < 60 || !sawHeartbeat || !sawPong) {
        auto frame = socket.read();
        ASSERT_TRUE(frame) << "socket ended: " << socket.lastError.message();
        const Json json = Json::parse(*frame);
        if (isSnapshot(json)) {
            const std::int64_t version = json["state_version"];
            EXPECT_GT(version, lastVersion);
            lastVersion = version;
            if (++snapshots == 5 && !pinged) pinged = socket.send(R"({"type":"ping"})");
        } else if (json["type"] == "heartbeat") {
            sawHeartbeat = true;
        } else if (json["type"] == "pong") {
            sawPong = true;
        } else {
            sawTypedMessage = true;
        }
        ASSERT_LT(snapshots, 2000) << "heartbeat or pong never came";
    }
    EXPECT_TRUE(sawTypedMessage);

    GameSocket legacy(sim.port, "/ws");
    ASSERT_TRUE(legacy.open());
    ASSERT_TRUE(isSnapshot(Json::parse(legacy.read().value_or("null"))));
    GameSocket unknown(sim.port, "/ws/nothing");
    EXPECT_FALSE(unknown.open());

    // The camera-relay link only keeps itself alive.
    GameSocket relay(sim.port, "/ws/camera-relay");
    ASSERT_TRUE(relay.open());
    EXPECT_EQ(Json::parse(relay.read().value_or("null")), Json({{"type", "heartbeat"}}));
}

TEST(BackendSimProcess, FaultsFromTheEnvironmentBreakHealthAndFrames) {
    SimProcess sim(Settings{{"FELTCAST_SIM_SPEED", "100"}, {"FELTCAST_SIM_FAULTS", "health_503,wrong_types,non_utf8_frame,stale_version"}});
    ASSERT_TRUE(waitForHealthStatus(sim.port, 503)) << sim.log();

    GameSocket socket(sim.port, "/ws/game-state");
    ASSERT_TRUE(socket.open());
    bool sawWrongTypes = false, sawNonUtf8 = false, sawOlderVersion = false;
    std::int64_t highestVersion = 0;
    for (int i = 0; i < 100 && !(sawWrongTypes && sawNonUtf8 && sawOlderVersion); ++i) {
        bool binary = false;
        auto frame = socket.read(&binary);
        ASSERT_TRUE(frame);
        if (binary) {
            sawNonUtf8 = Json::parse(*frame, nullptr, false).is_discarded();
            continue;
        }
        const Json json = Json::parse(*frame);
        if (json.contains("pot") && json["pot"].is_string()) sawWrongTypes = true;
        if (isSnapshot(json) && json["state_version"].is_number_integer()) {
            const std::int64_t version = json["state_version"];
            sawOlderVersion = sawOlderVersion || version < highestVersion;
            highestVersion = std::max(highestVersion, version);
        }
    }
    EXPECT_TRUE(sawWrongTypes);
    EXPECT_TRUE(sawOlderVersion);
    EXPECT_TRUE(sawNonUtf8);
}

TEST(BackendSimProcess, FaultsSwitchedAtRunTime) {
    SimProcess sim(Settings{{"FELTCAST_SIM_SPEED", "100"}});
    ASSERT_TRUE(waitForHealthStatus(sim.port, 200)) << sim.log();

    ASSERT_EQ(httpRequest(sim.port, verb::post, "/sim/faults", "ws_close").status, 200);
    GameSocket closing(sim.port, "/ws/game-state");
    ASSERT_TRUE(closing.open());
    int frames = 0;
    while (closing.read()) ASSERT_LT(++frames, 100);
    EXPECT_EQ(closing.lastError, beast::websocket::error::closed) << closing.lastError.message();

    ASSERT_EQ(httpRequest(sim.port, verb::post, "/sim/faults", "ws_silent").status, 200);
    GameSocket silent(sim.port, "/ws/game-state");
    ASSERT_TRUE(silent.open());
    ASSERT_TRUE(silent.send(R"({"type":"ping"})"));
    EXPECT_FALSE(silent.read(nullptr, std::chrono::milliseconds(500))) << "a silent socket sends nothing, not even a pong";
    EXPECT_EQ(silent.lastError, net::error::timed_out);

    ASSERT_EQ(httpRequest(sim.port, verb::post, "/sim/faults", "health_silent").status, 200);
    EXPECT_EQ(httpRequest(sim.port, verb::get, "/health", {}, std::chrono::milliseconds(500)).status, 0);
    EXPECT_EQ(httpRequest(sim.port, verb::get, "/api/snapshot").status, 200) << "only health goes silent";

    ASSERT_EQ(httpRequest(sim.port, verb::post, "/sim/faults", "none").status, 200);
    EXPECT_EQ(httpRequest(sim.port, verb::get, "/health").status, 200);
}

TEST(BackendSimProcess, SigtermEndsItCleanly) {
    SimProcess sim(Settings{});
    ASSERT_TRUE(waitForHealthStatus(sim.port, 200)) << sim.log();
    GameSocket socket(sim.port, "/ws/game-state");
    ASSERT_TRUE(socket.open());
    ASSERT_EQ(::kill(sim.pid(), SIGTERM), 0);
    const auto status = sim.waitExit();
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << sim.log();
    EXPECT_NE(sim.log().find("stopped"), std::string::npos);
}

TEST(BackendSimProcess, IgnoresSigtermWhenAskedSoOnlySigkillEndsIt) {
    SimProcess sim(Settings{{"FELTCAST_SIM_IGNORE_SIGTERM", "1"}});
    ASSERT_TRUE(waitForHealthStatus(sim.port, 200)) << sim.log();
    ASSERT_EQ(::kill(sim.pid(), SIGTERM), 0);
    ASSERT_TRUE(sim.waitForLog("SIGTERM received and ignored")) << sim.log();
    EXPECT_TRUE(sim.stillRunningAfter(std::chrono::milliseconds(200)));
    EXPECT_EQ(httpRequest(sim.port, verb::get, "/health").status, 200);
    ASSERT_EQ(::kill(sim.pid(), SIGKILL), 0);
    const auto status = sim.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}

TEST(BackendSimProcess, Sigusr1WritesWhatEachThreadDoes) {
    SimProcess sim(Settings{});
    ASSERT_TRUE(waitForHealthStatus(sim.port, 200)) << sim.log();
    ASSERT_EQ(::kill(sim.pid(), SIGUSR1), 0);
    ASSERT_TRUE(sim.waitForLog("thread report")) << sim.log();
    ASSERT_TRUE(sim.waitForLog("thread \"network\""));
    const std::string log = sim.log();
    EXPECT_NE(log.find("thread \"show\""), std::string::npos);
    EXPECT_NE(log.find("thread \"main\""), std::string::npos);
    EXPECT_TRUE(sim.stillRunningAfter(std::chrono::milliseconds(0)));
}

TEST(BackendSimProcess, ToolEngineArgumentsStayUpWithoutThePort) {
    for (const char* argument : {"--mcp-stdio", "--delay-tail"}) {
        SimProcess sim(Settings{}, {argument});
        ASSERT_TRUE(sim.waitForLog("staying up without the port")) << sim.log();
        EXPECT_EQ(httpRequest(sim.port, verb::get, "/health").status, 0) << argument;
        EXPECT_TRUE(sim.stillRunningAfter(std::chrono::milliseconds(100)));
        ASSERT_EQ(::kill(sim.pid(), SIGTERM), 0);
        const auto status = sim.waitExit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
}

TEST(BackendSimProcess, BadSettingsAndABusyPortEndItWithAReason) {
    SimProcess bad(Settings{{"FELTCAST_SIM_SPEED", "fast"}});
    auto status = bad.waitExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    EXPECT_NE(bad.log().find("FELTCAST_SIM_SPEED"), std::string::npos);

    SimProcess holder(Settings{});
    ASSERT_TRUE(waitForHealthStatus(holder.port, 200));
    SimProcess second(Settings{{"FELTCAST_SIM_PORT", std::to_string(holder.port)}});
    status = second.waitExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(second.log().find("cannot listen on 127.0.0.1:" + std::to_string(holder.port)), std::string::npos);
}

}  // namespace
}  // namespace backend_sim::testing
