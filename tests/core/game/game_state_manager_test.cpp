#include "core/game/game_state_manager.h"

#include <gtest/gtest.h>

#include "core/game/game_link_settings.h"
#include "core/game/game_state_frame_kind.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_queue.h"
#include "tests/core/game/game_link_fakes.h"

namespace {
using namespace std::chrono_literals;
using platform::dispatch::MainQueue;
namespace manual = platform::dispatch::testing;

TEST(GameStateManagerModel, StartsWithTheTableAtRest) {
    FakeLink link;
    auto m = GameStateManager::create(link.options());
    EXPECT_EQ(m->handPhase.get(), "waiting");
    EXPECT_EQ(m->numSeats.get(), 10);
    EXPECT_EQ(m->smallBlind.get(), 1.0);
    EXPECT_EQ(m->bigBlind.get(), 2.0);
    EXPECT_EQ(m->currency.get(), "$");
    EXPECT_EQ(m->gameMode.get(), "holdem");
    EXPECT_TRUE(m->autoSceneSwitchEnabled.get());
    EXPECT_TRUE(m->autoStatsCards.get());
    EXPECT_EQ(m->boards.get(), (std::vector<std::vector<std::string>>{{}}));
    EXPECT_EQ(m->lockedStatsCards.get(), (std::set<std::string>{"vpip", "leaders", "chip_counts", "biggest_pot"}));
    EXPECT_EQ(m->tournament.get(), TournamentInfo{});
    EXPECT_EQ(m->tournament.get().format, "freezeout");
    EXPECT_EQ(m->introFadeStartTime.get(), 60.25);
    EXPECT_FALSE(m->isConnected.get());
    EXPECT_FALSE(m->hasSocket());
    EXPECT_TRUE(link.sockets.empty());
}

TEST(GameStateManagerModel, BroadcastScreenIsActiveWhileAnyShowScreenIs) {
    FakeLink link;
    auto m = GameStateManager::create(link.options());
    EXPECT_FALSE(m->isBroadcastScreenActive());
    m->introAudioStillPlaying.set(true);
    EXPECT_TRUE(m->isBroadcastScreenActive());
    m->introAudioStillPlaying.set(false);
    m->showEndingSoon.set(true);
    EXPECT_TRUE(m->isBroadcastScreenActive());
}

TEST(GameStateManagerModel, CurrentHoldsTheRegisteredManager) {
    FakeLink link;
    auto m = GameStateManager::create(link.options());
    GameStateManager::setCurrent(m);
    EXPECT_EQ(GameStateManager::current(), m);
    GameStateManager::setCurrent(nullptr);
}

TEST(GameLinkSettings, ReadsPortPathAndSwitches) {
    struct Case {
        const char* port;
        const char* legacy;
        std::string url;
    };
    const Case cases[] = {
        {nullptr, nullptr, "ws://127.0.0.1:3000/ws/game-state"}, {nullptr, "1", "ws://127.0.0.1:3000/ws"},
        {"3100", nullptr, "ws://127.0.0.1:3100/ws/game-state"}, {"abc", nullptr, "ws://127.0.0.1:3000/ws/game-state"},
        {nullptr, "true", "ws://127.0.0.1:3000/ws/game-state"}, {"+3100", nullptr, "ws://127.0.0.1:3100/ws/game-state"},
        {"70000", nullptr, "ws://127.0.0.1:3000/ws/game-state"}, {"-1", nullptr, "ws://127.0.0.1:3000/ws/game-state"},
        {" 3100", nullptr, "ws://127.0.0.1:3000/ws/game-state"},
        {"99999999999999999999", nullptr, "ws://127.0.0.1:3000/ws/game-state"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(game_link::urlText(game_link::settingsFrom(c.port, c.legacy, nullptr, nullptr)), c.url)
            << (c.port ? c.port : "-") << " " << (c.legacy ? c.legacy : "-");
    }
    EXPECT_FALSE(game_link::settingsFrom(nullptr, nullptr, "1", nullptr).fenceOn);
    EXPECT_TRUE(game_link::settingsFrom(nullptr, nullptr, "yes", nullptr).fenceOn);
    EXPECT_TRUE(game_link::settingsFrom(nullptr, nullptr, nullptr, "").latencyTrace);
}

TEST(GameStateFrameKind, ToldByTopLevelKeysOnly) {
    struct Case {
        const char* text;
        std::optional<bool> isSnapshot;  // none: fails to decode
    };
    const Case cases[] = {
        {R"({"seats":[]})", true},
        {R"({"hand_phase":"active"})", true},
        {R"({"type":"x","seats":[]})", false},
        {R"({"type":null,"seats":[]})", false},
        {R"({})", false},
        {R"([{"seats":[]}])", std::nullopt},
        {R"({"stats_cards":{"seats":[]}})", false},
        {R"({"seats":[{"seat_id":1,"name":"{\"type\":\"ping\"}"}]})", true},
        {R"({"seats":)", std::nullopt},
    };
    for (const auto& c : cases) {
        auto header = GameStateFrameKind::Header::decodeBytes(c.text);
        if (!c.isSnapshot) {
            EXPECT_FALSE(header) << c.text;
        } else {
            ASSERT_TRUE(header) << c.text;
            EXPECT_EQ(header->isSnapshot, *c.isSnapshot) << c.text;
        }
    }
    EXPECT_EQ(GameStateFrameKind::timelineType(R"({"type":"timeline_dump"})"), "timeline_dump");
    EXPECT_EQ(GameStateFrameKind::timelineType(R"({"type":"timelines"})"), std::nullopt);
    EXPECT_EQ(GameStateFrameKind::timelineType(R"({"type":5})"), std::nullopt);
    EXPECT_EQ(GameStateFrameKind::timelineType(R"({"note":{"type":"timeline_dump"}})"), std::nullopt);
}

class GameLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        manual::useManualTime();
        MainQueue::adoptCurrentThread();
        MainQueue::drain();
    }
    void TearDown() override {
        manager.reset();
        MainQueue::drain();
        manual::useRealTime();
    }
    void make(game_link::Settings settings = {}) { manager = GameStateManager::create(link.options(settings)); }
    void advance(platform::dispatch::Duration by) {
        manual::advance(by);
        MainQueue::drain();
    }
    FakeLink link;
    std::shared_ptr<GameStateManager> manager;
};

TEST_F(GameLinkTest, ReconnectsAfter1248And8SecondsAndAMessageResetsTheBackOff) {
    make();
    manager->connect();
    ASSERT_EQ(link.sockets.size(), 1u);
    const std::chrono::seconds delays[] = {1s, 2s, 4s, 8s, 8s};
    for (int i = 0; i < 5; ++i) {
        FakeLink::fail(link.last(), false);
        EXPECT_EQ(manager->wsReconnectAttempts, i + 1);
        const auto before = link.sockets.size();
        advance(delays[i] - 1ms);
        EXPECT_EQ(link.sockets.size(), before) << "attempt " << i + 1;
        advance(1ms);
        EXPECT_EQ(link.sockets.size(), before + 1) << "attempt " << i + 1;
    }
    FakeLink::send(link.last(), R"({"type":"heartbeat"})");
    EXPECT_EQ(manager->wsReconnectAttempts, 0);
    EXPECT_TRUE(manager->isConnected.get());
    FakeLink::fail(link.last(), false);
    EXPECT_FALSE(manager->isConnected.get());
    const auto before = link.sockets.size();
    advance(1s);
    EXPECT_EQ(link.sockets.size(), before + 1);
}

TEST_F(GameLinkTest, FirstMessageAfterEachConnectionStartsOneResync) {
    make();
    link.fetchBody = R"({"seats":[{"seat_id":2,"name":"Ann"}],"state_version":3})";
    manager->connect();
    EXPECT_EQ(link.fetches, 0);
    FakeLink::send(link.last(), R"({"type":"heartbeat"})");
    EXPECT_EQ(link.fetches, 1);
    ASSERT_EQ(manager->seats.get().size(), 1u);
    EXPECT_EQ(manager->seats.get()[0].name, "Ann");
    FakeLink::send(link.last(), R"({"type":"heartbeat"})");
    EXPECT_EQ(link.fetches, 1);
    // A failure and a new connection: one more fetch.
    FakeLink::fail(link.last(), false);
    advance(1s);
    FakeLink::send(link.last(), R"({"type":"heartbeat"})");
    EXPECT_EQ(link.fetches, 2);
}

TEST_F(GameLinkTest, AFailedResyncLeavesTheModelAlone) {
    make();
    link.fetchError = "Connection refused";
    manager->connect();
    FakeLink::send(link.last(), R"({"seats":[{"seat_id":1,"name":"Bo"}],"state_version":1})");
    EXPECT_EQ(link.fetches, 1);
    ASSERT_EQ(manager->seats.get().size(), 1u);
    EXPECT_TRUE(manager->isConnected.get());
}

TEST_F(GameLinkTest, WatchdogPingsASilentLinkOnceAndReplacesItAt45Seconds) {
    make();
    manager->connect();
    auto first = link.last();
    advance(15s);
    EXPECT_TRUE(first->sent.empty());
    advance(15s);  // 30 s of silence
    EXPECT_EQ(first->sent, (std::vector<std::string>{R"({"type":"ping"})"}));
    advance(10s);  // a check at 40 s would send nothing more
    EXPECT_EQ(first->sent.size(), 1u);
    advance(5s);  // 45 s: half-open
    ASSERT_EQ(link.sockets.size(), 2u);
    EXPECT_EQ(first->closedWith, 1001);
    EXPECT_EQ(manager->wsReconnectAttempts, 0);
}

TEST_F(GameLinkTest, AnyFrameKeepsTheLinkAndClearsThePing) {
    make();
    manager->connect();
    auto socket = link.last();
    advance(30s);
    ASSERT_EQ(socket->sent.size(), 1u);
    FakeLink::send(socket, R"({"type":"pong"})");
    advance(30s);  // 30 s after the answer: a second ping, no replacement
    EXPECT_EQ(socket->sent.size(), 2u);
    EXPECT_EQ(link.sockets.size(), 1u);
}

TEST_F(GameLinkTest, RefusedConnectionsRetryForeverWithoutReconnectStorms) {
    make();
    manager->connect();
    for (int i = 0; i < 6; ++i) {
        FakeLink::fail(link.last(), true, "Connection refused");
        advance(8s);
    }
    EXPECT_EQ(link.sockets.size(), 7u);
    EXPECT_FALSE(manager->isConnected.get());
}

TEST_F(GameLinkTest, SuspendedSocketsFailuresScheduleNothingWhileTheFenceIsOn) {
    make();
    manager->connect();
    auto old = link.last();
    FakeLink::send(old, R"({"type":"heartbeat"})");
    manager->suspendForSleep();
    EXPECT_EQ(old->closedWith, 1001);
    FakeLink::fail(old, false);
    EXPECT_FALSE(manager->reconnectPending());
    EXPECT_TRUE(manager->isConnected.get());  // kept until the next connection says otherwise
    advance(60s);
    EXPECT_EQ(link.sockets.size(), 1u);
    // After the next connect the first message starts no follow-ups.
    const int fetches = link.fetches;
    manager->connect();
    FakeLink::send(link.last(), R"({"type":"heartbeat"})");
    EXPECT_EQ(link.fetches, fetches);
}

TEST_F(GameLinkTest, WithTheFenceOffStaleFailuresStillReconnect) {
    make(game_link::settingsFrom(nullptr, nullptr, "1", nullptr));
    manager->connect();
    auto old = link.last();
    manager->suspendForSleep();
    FakeLink::fail(old, false);
    EXPECT_TRUE(manager->reconnectPending());
}

TEST_F(GameLinkTest, ConnectResetsTheStateVersionSoARestartedEngineIsFollowed) {
    make();
    manager->connect();
    FakeLink::send(link.last(), R"({"hand_phase":"active","state_version":900})");
    manager->connect();
    FakeLink::send(link.last(), R"({"hand_phase":"showdown","state_version":1})");
    EXPECT_EQ(manager->handPhase.get(), "showdown");
}

TEST_F(GameLinkTest, BinaryFramesGoByTheirFirstByte) {
    make();
    manager->connect();
    std::vector<CameraRelayEvent> events;
    auto subscription = manager->cameraEventsSubject.publisher().sink([&](const CameraRelayEvent& e) { events.push_back(e); });
    FakeLink::send(link.last(), R"({"type":"ping"})", /*binary=*/true);
    EXPECT_EQ(link.last()->sent, (std::vector<std::string>{R"({"type":"pong"})"}));
    FakeLink::send(link.last(), std::string("\x10{\"type\":\"ping\"}"), true);
    EXPECT_EQ(link.last()->sent.size(), 1u);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CameraRelayEvent::Kind::binary);
    // Binary data that is not UTF-8 is dropped.
    FakeLink::send(link.last(), std::string("\xC3\x28{\"type\":\"ping\"}"), true);
    EXPECT_EQ(link.last()->sent.size(), 1u);
    EXPECT_EQ(events.size(), 1u);
}

}  // namespace
