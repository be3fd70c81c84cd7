// The broadcast session flag and the overlay view model's state, observers
// and persistence of the broadcasting scene.
#include <gtest/gtest.h>

#include <any>

#include "features/health/scene_diagnostics.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/main_queue.h"
#include "video/compositor/broadcast_session.h"
#include "video/compositor/overlay_view_model.h"

namespace {

using video::BroadcastSession;

TEST(BroadcastSession, ChangesAreAnnouncedOnceWithDurationOnTheWayOff) {
    auto& session = BroadcastSession::shared();
    session.setIsActive(false);
    std::vector<platform::observe::Notification> seen;
    auto observer = platform::observe::NotificationCenter::defaultCenter().addObserver(
        BroadcastSession::kStateChangedNotification, std::nullopt,
        [&](const platform::observe::Notification& note) { seen.push_back(note); });
    session.setIsActive(false);
    EXPECT_TRUE(seen.empty());  // same value: nothing
    session.setIsActive(true);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(std::any_cast<bool>(seen[0].userInfo.at("isActive")));
    EXPECT_EQ(seen[0].userInfo.count("streamDurationSeconds"), 0u);
    auto activated = session.activatedAt();
    ASSERT_TRUE(activated);
    session.setIsActive(true);
    EXPECT_EQ(session.activatedAt(), activated);
    EXPECT_EQ(seen.size(), 1u);
    session.setIsActive(false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(std::any_cast<bool>(seen[1].userInfo.at("isActive")));
    EXPECT_GE(std::any_cast<double>(seen[1].userInfo.at("streamDurationSeconds")), 0.0);
    EXPECT_FALSE(session.activatedAt());
    EXPECT_FALSE(session.isLive());
}

class OverlayViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::MainQueue::adoptCurrentThread();
        dir = std::filesystem::temp_directory_path() / ("fc-ovm-" + std::to_string(::getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        defaults = std::make_unique<platform::UserDefaults>(dir / "defaults.json");
        OverlayViewModel::Options options;
        options.defaults = defaults.get();
        options.center = &center;
        options.hooks.isCompositing = [this] { return compositing; };
        options.hooks.startCompositorForPreview = [this] { ++previewStarts; };
        model = OverlayViewModel::make(options);
    }
    void TearDown() override {
        model.reset();
        platform::dispatch::MainQueue::drain();
        BroadcastSession::shared().setIsActive(false);
        defaults.reset();  // saves what is pending before the folder goes
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void post(const std::string& name) {
        center.post(name);
        platform::dispatch::MainQueue::drain();
    }

    std::filesystem::path dir;
    std::unique_ptr<platform::UserDefaults> defaults;
    platform::observe::NotificationCenter center;
    std::shared_ptr<OverlayViewModel> model;
    bool compositing = false;
    int previewStarts = 0;
};

TEST_F(OverlayViewModelTest, FreshModel) {
    EXPECT_EQ(model->activeSceneNumber.get(), 1);
    EXPECT_FALSE(model->broadcastingSceneNumber());
    EXPECT_EQ(model->broadcastConnectionState.get(), BroadcastConnectionState::idle());
    EXPECT_EQ(model->titleBarHeight.get(), 28.0);
    EXPECT_FALSE(model->isPlaying.get());
    ASSERT_TRUE(model->sceneDiagnostics);
    EXPECT_TRUE(model->sceneDiagnostics->started());
    EXPECT_EQ(thermalStateName(2), "serious");
    EXPECT_EQ(thermalStateName(7), "unknown(7)");
}

TEST_F(OverlayViewModelTest, BroadcastingScenePersistence) {
    model->setBroadcastingSceneNumber(std::nullopt);  // empty over empty: nothing
    EXPECT_FALSE(defaults->contains(OverlayViewModel::kLastBroadcastingSceneKey));
    model->setBroadcastingSceneNumber(3);
    EXPECT_EQ(defaults->integer(OverlayViewModel::kLastBroadcastingSceneKey), 3);
    defaults->set(OverlayViewModel::kLastBroadcastingTimestampKey, 1.0);
    model->setBroadcastingSceneNumber(3);  // the same scene again refreshes the time
    EXPECT_GT(*defaults->number(OverlayViewModel::kLastBroadcastingTimestampKey), 1.0);
    model->setBroadcastingSceneNumber(std::nullopt);
    EXPECT_FALSE(defaults->contains(OverlayViewModel::kLastBroadcastingSceneKey));
    EXPECT_FALSE(defaults->contains(OverlayViewModel::kLastBroadcastingTimestampKey));
}

TEST_F(OverlayViewModelTest, AutoStartAndStopTransitions) {
    model->activeSceneNumber.set(2);
    post("AutoStartCompositor");
    EXPECT_TRUE(model->isPlaying.get());
    EXPECT_EQ(model->broadcastingSceneNumber(), 2);
    EXPECT_EQ(model->broadcastConnectionState.get(), BroadcastConnectionState::live());
    EXPECT_TRUE(BroadcastSession::shared().isActive());
    EXPECT_TRUE(model->pipelineWatchdogArmedAt);  // armed while live

    model->setBroadcastingSceneNumber(std::nullopt);  // playing, nothing on air
    model->activeSceneNumber.set(4);
    post("AutoStartCompositor");
    EXPECT_EQ(model->broadcastingSceneNumber(), 4);

    post("BroadcastStopped");
    EXPECT_FALSE(model->isPlaying.get());
    EXPECT_FALSE(model->broadcastingSceneNumber());
    EXPECT_EQ(model->broadcastConnectionState.get(), BroadcastConnectionState::idle());
    EXPECT_FALSE(BroadcastSession::shared().isActive());
    EXPECT_FALSE(model->pipelineWatchdogArmedAt);
    EXPECT_TRUE(model->previewHoldsCompositor);
    EXPECT_EQ(previewStarts, 1);
}

TEST_F(OverlayViewModelTest, HandlersDoNothingOnceTheModelIsGone) {
    std::weak_ptr<OverlayViewModel> weak = model;
    center.post("AutoStartCompositor");  // queued on the main queue
    model.reset();
    platform::dispatch::MainQueue::drain();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(BroadcastSession::shared().isActive());
}

}  // namespace
