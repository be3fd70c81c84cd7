#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "brand/model/brand_agent.h"
#include "core/game/game_state_manager.h"
#include "features/scenes/scene_seat_mapping_manager.h"
#include "platform/dispatch/main_queue.h"
#include "platform/observe/notification_center.h"
#include "tests/core/game/game_link_fakes.h"
#include "video/compositor/video_compositor.h"

namespace {
using platform::dispatch::MainQueue;

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::adoptCurrentThread();
        MainQueue::drain();
        manager = GameStateManager::create(link.options());
        manager->connect();
        socket = link.last();
    }
    void TearDown() override {
        manager.reset();
        MainQueue::drain();
    }
    void handle(const std::string& text) {
        manager->handleBackendMessage(text);
        MainQueue::drain();
    }
    int pongs() const {
        return static_cast<int>(std::count(socket->sent.begin(), socket->sent.end(), R"({"type":"pong"})"));
    }
    FakeLink link;
    std::shared_ptr<GameStateManager> manager;
    std::shared_ptr<FakeLink::Socket> socket;
};

TEST_F(DispatcherTest, PingAndHeartbeatAreAnsweredWithAPong) {
    handle(R"({"type":"ping"})");
    handle(R"({"type":"heartbeat","ts":1})");
    handle(R"({"type":"event","note":"x"})");
    EXPECT_EQ(pongs(), 2);
}

// A snapshot is applied whatever words its values hold: the probes look at
// top-level keys of a parsed message only.
TEST_F(DispatcherTest, SnapshotWithPlayersNamedLikeMessagesIsApplied) {
    const char* names[] = {"broadcast_died", "request_keyframe", "broadcast_stopped", "camera_status",
                           "brand_agent_command", "timeline_dump", "review_recording", "reset_webcam"};
    VideoCompositor::shared().setEncoderRunning(true);
    std::int64_t version = 1;
    for (const char* name : names) {
        const std::string text = std::string(R"({"seats":[{"seat_id":1,"name":")") + name +
                                 R"("},{"seat_id":2,"name":"x","last_action":{"type":"ping"}}],"pot":)" +
                                 std::to_string(version * 10) + R"(,"hand_phase":"active",)" +
                                 R"("state_version":)" + std::to_string(version) + "}";
        handle(text);
        ASSERT_EQ(manager->seats.get().size(), 2u) << name;
        EXPECT_EQ(manager->seats.get()[0].name, name);
        EXPECT_EQ(manager->pot.get(), version * 10.0) << name;
        ++version;
    }
    EXPECT_EQ(pongs(), 0);
    EXPECT_FALSE(VideoCompositor::shared().wants().forceKeyframeNext);
    handle(R"({"type":"request_keyframe"})");
    EXPECT_TRUE(VideoCompositor::shared().wants().forceKeyframeNext);
    VideoCompositor::shared().setEncoderRunning(false);
}

TEST_F(DispatcherTest, APlayerNamedWithQuotedMessageTextIsStillAPlayer) {
    handle(R"({"seats":[{"seat_id":3,"name":"\"type\":\"ping\""}],"state_version":1})");
    ASSERT_EQ(manager->seats.get().size(), 1u);
    EXPECT_EQ(pongs(), 0);
}

TEST_F(DispatcherTest, TypedMessagesCarryingSnapshotKeysAreNotSnapshots) {
    handle(R"({"type":"player_claims_sync","seats":[{"seat_id":1,"name":"Z"}],"hand_phase":"active"})");
    EXPECT_TRUE(manager->seats.get().empty());
    EXPECT_EQ(manager->handPhase.get(), "waiting");
}

TEST_F(DispatcherTest, MessagesThatMatchNothingAreDropped) {
    handle(R"({"hello":"world"})");
    handle("[1,2,3]");
    handle("");
    EXPECT_EQ(socket->sent.size(), 0u);
    EXPECT_EQ(manager->handPhase.get(), "waiting");
}

TEST_F(DispatcherTest, BrokenJsonFallsBackToTheTextProbes) {
    handle(R"({"type":"ping",)");  // not JSON, still a ping
    EXPECT_EQ(pongs(), 1);
    handle(R"({"seats":[{"seat_id":1,"name":"A"}],"hand_phase":"act)");  // a broken snapshot changes nothing
    EXPECT_TRUE(manager->seats.get().empty());
}

TEST_F(DispatcherTest, CameraEventsReachTheBridgeOnlyWhileTheRelayLinkIsDown) {
    std::vector<CameraRelayEvent> events;
    auto sub = manager->cameraEventsSubject.publisher().sink([&](const CameraRelayEvent& e) { events.push_back(e); });
    handle(R"({"type":"camera_status","camera_id":"c1"})");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CameraRelayEvent::Kind::json);
    EXPECT_EQ(events[0].object.json().at("camera_id"), "c1");
    // booth_roster needs one of the camera markers in its text too.
    handle(R"({"type":"booth_roster","casters":[]})");
    EXPECT_EQ(events.size(), 1u);
    handle(R"({"type":"booth_roster","casters":[],"about":"camera_status"})");
    EXPECT_EQ(events.size(), 2u);
    manager->cameraRelayIsConnected = true;
    handle(R"({"type":"camera_status","camera_id":"c1"})");
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(DispatcherTest, SceneSettingsApplyEvenWithoutEnabled) {
    handle(R"({"type":"auto_scene_switch_update","settings":{"scene_seat_mapping":{"1":[1,2],"x":[3],"2":[4]},)"
           R"("between_hands_scenes":[2,-1,3.7]}})");
    auto mapping = SceneSeatMappingManager::shared().sceneToSeats.get();
    EXPECT_EQ(mapping, (SceneSeatMappingManager::Mapping{{1, {1, 2}}, {2, {4}}}));
    EXPECT_EQ(SceneSeatMappingManager::shared().betweenHandsScenes.get(), (std::set<std::int64_t>{2, 3}));
}

TEST_F(DispatcherTest, StreamCodecsUpdateTheHevcTrackWithOrWithoutHd) {
    handle(R"({"type":"stream_codecs","hevc":true,"hevc_kbps":6000})");
    auto wants = VideoCompositor::shared().wants();
    EXPECT_TRUE(wants.hevcTrack);
    EXPECT_EQ(wants.hevcBitsPerSecond, 6000000);
    handle(R"({"type":"stream_codecs","hd":true})");
    wants = VideoCompositor::shared().wants();
    EXPECT_TRUE(wants.hdCopy);
    EXPECT_FALSE(wants.hevcTrack);
}

TEST_F(DispatcherTest, PhoneConnectedIsPosted) {
    int posted = 0;
    auto observer = platform::observe::NotificationCenter::defaultCenter().addObserver(
        "Feltcast.PhoneConnected", std::nullopt, [&](const platform::observe::Notification&) { ++posted; });
    handle(R"({"type":"phone_connected"})");
    EXPECT_EQ(posted, 1);
}

TEST_F(DispatcherTest, AgentCommandsRunOncePerRequestId) {
    handle(R"({"type":"brand_agent_command","req_id":"r1","op":"list"})");
    // The same request again, and one without an id, are not run.
    EXPECT_FALSE(BrandAgent::shared().handleCommand(JsonValue(nlohmann::json::parse(
        R"({"type":"brand_agent_command","req_id":"r1","op":"list"})"))));
    EXPECT_FALSE(BrandAgent::shared().handleCommand(
        JsonValue(nlohmann::json::parse(R"({"type":"brand_agent_command","op":"list"})"))));
}

}  // namespace
