#include "overlay/engine/metal_overlay_renderer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "overlay/engine/graphic_style_manager.h"

namespace {

namespace fs = std::filesystem;

class FrontObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("fc-dump-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        paths = {folder, folder / "zivud-overlay-dump-trigger", folder / "zivud-overlay-frame.png"};
    }
    void TearDown() override { fs::remove_all(folder); }
    std::unique_ptr<MetalOverlayRenderer> make() {
        auto front = std::make_unique<MetalOverlayRenderer>(OverlayDescriptor::shortsDefault(), "shorts-preview");
        front->rendererOptions.programWidth = 1920;
        front->dumpPaths = paths;
        front->now = [this] { return clock; };
        return front;
    }
    fs::path folder;
    overlay::engine::FrameDumpPaths paths;
    double clock = 1000;
};

TEST_F(FrontObjectTest, StartsFeedsDumpsOnRequestAndStops) {
    auto front = make();
    ASSERT_TRUE(front->start());
    EXPECT_TRUE(front->start());  // already running
    ASSERT_TRUE(front->nativeHost);
    EXPECT_EQ(front->latestIOSurface(), front->nativeHost->context->presentSurface);
    EXPECT_EQ(front->latestPreviewIOSurface(), front->nativeHost->context->renderSurface);

    front->stateTick();  // the first tick always writes a perf line
    EXPECT_NE(front->lastPerfLine.find("[Perf/shorts-preview] fps="), std::string::npos) << front->lastPerfLine;
    EXPECT_NE(front->lastPerfLine.find("paced=clock"), std::string::npos);

    // Made at start, owner only, so an operator can place the trigger.
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    std::ofstream(paths.trigger) << "1";
    for (int i = 2; i < 30; ++i) front->stateTick();  // ticks 2 to 29
    EXPECT_FALSE(fs::exists(paths.frame));  // polled on every 30th tick only
    front->stateTick();
    EXPECT_TRUE(fs::exists(paths.frame));
    EXPECT_FALSE(fs::exists(paths.trigger));
    EXPECT_EQ(fs::status(paths.frame).permissions() & fs::perms::others_read, fs::perms::none);
    EXPECT_EQ(front->consecutiveTimerFailures, 0);

    front->stop();
    EXPECT_FALSE(front->isRunning);
    EXPECT_FALSE(front->nativeHost);
}

TEST_F(FrontObjectTest, ALinkAsTriggerOrFrameIsNeverFollowed) {
    auto front = make();
    ASSERT_TRUE(front->start());
    fs::create_directories(folder);
    const fs::path victim = folder / "victim.txt";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, paths.trigger);
    for (int i = 0; i < 30; ++i) front->stateTick();
    EXPECT_TRUE(fs::is_symlink(paths.trigger));  // refused and left alone
    EXPECT_FALSE(fs::exists(paths.frame));

    // A link planted at the frame's name is replaced, not written through.
    fs::remove(paths.trigger);
    fs::create_symlink(victim, paths.frame);
    std::ofstream(paths.trigger) << "1";
    for (int i = 0; i < 30; ++i) front->stateTick();
    EXPECT_FALSE(fs::is_symlink(paths.frame));
    std::ifstream in(victim);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
}

TEST_F(FrontObjectTest, PausedBeforeStartStartsPausedAndResumes) {
    auto front = make();
    front->pause();
    ASSERT_TRUE(front->start());
    EXPECT_TRUE(front->nativeHost->renderingPaused);
    EXPECT_FALSE(front->nativeHost->displayLink->isActive());
    front->resume();
    EXPECT_FALSE(front->nativeHost->renderingPaused);
    EXPECT_TRUE(front->nativeHost->displayLink->isActive());
}

TEST_F(FrontObjectTest, FailingStartAndKillSwitchFallBackForTheRun) {
    auto front = make();
    front->rendererOptions.deviceProvider = [] {
        return platform::Result<std::shared_ptr<platform::gpu::Device>, std::string>(
            platform::Err(std::string("no GPU context")));
    };
    EXPECT_FALSE(front->start());
    EXPECT_FALSE(front->isRunning);
    EXPECT_TRUE(GraphicStyleManager::shared().nativeOverlaySessionDisabled.load());

    GraphicStyleManager::shared().nativeOverlaySessionDisabled = false;
    auto idle = make();
    for (int i = 0; i < 29; ++i) idle->stateTick();
    EXPECT_EQ(idle->consecutiveTimerFailures, 29);
    EXPECT_FALSE(GraphicStyleManager::shared().nativeOverlaySessionDisabled.load());
    idle->stateTick();
    EXPECT_TRUE(GraphicStyleManager::shared().nativeOverlaySessionDisabled.load());
}

TEST(RenderStateCompletion, ActedSeatsAndCameraLessSeats) {
    MetalOverlayRenderer front(OverlayDescriptor{});
    RenderState state;
    state.handPhase = "active";
    SeatInfo a, b, c;
    a.seatId = 1, a.name = "A", a.inHand = true, a.lastAction = "post blind";
    b.seatId = 2, b.name = "B", b.inHand = true, b.lastAction = "Straddle";
    c.seatId = 3, c.name = "C", c.inHand = true, c.lastAction = "raise";
    state.seats = {a, b, c};
    front.markActedSeats(state);
    EXPECT_FALSE(state.seats[0].actedEarlierThisHand);
    EXPECT_FALSE(state.seats[1].actedEarlierThisHand);
    EXPECT_TRUE(state.seats[2].actedEarlierThisHand);
    state.handPhase = "waiting";
    front.markActedSeats(state);
    EXPECT_TRUE(front.actedThisHandSeats.empty());

    front.markCameraLessSeats(state, {1});  // one with, two without: not shown
    EXPECT_FALSE(state.seats[0].hasNoCamera);
    EXPECT_TRUE(state.seats[1].hasNoCamera);
    EXPECT_FALSE(state.seats[1].showsWithoutCamera);
    state.handPhase = "active";
    front.markCameraLessSeats(state, {});  // held through the hand
    EXPECT_FALSE(state.seats[0].showsWithoutCamera);
}

}  // namespace
