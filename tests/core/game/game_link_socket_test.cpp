// The game link over a real WebSocket: an in-test server plays the engine.
#include <gtest/gtest.h>

#include "core/game/game_state_manager.h"
#include "platform/dispatch/main_queue.h"
#include "tests/platform/websocket/test_ws_server.h"

namespace {
using namespace std::chrono_literals;
using platform::dispatch::MainQueue;

class GameLinkSocketTest : public ::testing::Test {
protected:
    void SetUp() override { MainQueue::adoptCurrentThread(); }
    std::shared_ptr<GameStateManager> make(std::uint16_t port) {
        GameStateManager::Options options;
        options.settings = game_link::settingsFrom(std::to_string(port).c_str(), nullptr, nullptr, nullptr);
        options.snapshotFetcher = [this](std::function<void(SnapshotFetchResult)> done) {
            ++fetches;
            done(SnapshotFetchResult{std::nullopt, std::string("no engine")});
        };
        return GameStateManager::create(options);
    }
    static bool pump(const std::function<bool()>& done) { return MainQueue::runUntil(done, 15s); }
    int fetches = 0;
};

TEST_F(GameLinkSocketTest, FollowsTheEngineAndAnswersItsPings) {
    TestWsServer server;
    auto manager = make(server.port());
    manager->connect();
    ASSERT_TRUE(pump([&] { return server.accepted() == 1; }));
    EXPECT_EQ(server.lastPath(), "/ws/game-state");
    server.send(R"({"seats":[{"seat_id":1,"name":"Ann","cards":["AS","KD"]}],"hand_phase":"active","state_version":4})");
    ASSERT_TRUE(pump([&] { return manager->seats.get().size() == 1; }));
    EXPECT_TRUE(manager->isConnected.get());
    EXPECT_EQ(fetches, 1);
    server.send(R"({"type":"ping"})");
    ASSERT_TRUE(pump([&] { return !server.received().empty(); }));
    EXPECT_EQ(server.received()[0], R"({"type":"pong"})");
    // The engine goes away: disconnected, and back after the first back-off.
    server.close();
    ASSERT_TRUE(pump([&] { return !manager->isConnected.get(); }));
    ASSERT_TRUE(pump([&] { return server.accepted() == 2; }));
    server.send(R"({"hand_phase":"showdown","state_version":1})");
    ASSERT_TRUE(pump([&] { return manager->handPhase.get() == "showdown"; }));
    manager.reset();
    MainQueue::drain();
}

TEST_F(GameLinkSocketTest, ARefusingEngineIsRetriedUntilItAppears) {
    auto manager = make(unusedPort());
    manager->connect();
    ASSERT_TRUE(pump([&] { return manager->reconnectPending(); }));
    EXPECT_EQ(manager->wsReconnectAttempts, 1);
    EXPECT_FALSE(manager->isConnected.get());
    manager.reset();
    MainQueue::drain();
}

}  // namespace
