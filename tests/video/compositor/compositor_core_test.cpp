// The compositor without real outputs: program format rules and cache, the
// pipeline log throttle, the buffer pool, pacing and stale-source drops
// under manual time, the FIFO opened by a reader, and start/stop order.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <filesystem>
#include <thread>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_queue.h"
#include "platform/observe/notification_center.h"
#include "platform/surface/surface.h"
#include "selftests/phone_program_room/show_simulator_resolution_override.h"
#include "video/compositor/broadcast_delay_buffer.h"
#include "video/compositor/video_compositor.h"
#include "video/compositor/video_pipeline_log.h"
#include "video/planning/machine_frame_rate.h"

namespace {

using namespace std::chrono_literals;
using platform::dispatch::MainQueue;
namespace testing_clock = platform::dispatch::testing;

PixelBufferRef frame(int w, int h) { return *platform::surface::Surface::create(w, h, platform::surface::PixelFormat::bgra); }

VideoCompositor::Environment quietEnvironment() {
    VideoCompositor::Environment env;
    env.runTimers = false;
    env.pipePath = (std::filesystem::temp_directory_path() / ("fc-pipe-" + std::to_string(::getpid()))).string();
    return env;
}

TEST(CompositorProgramFormat, MachineRateTable) {
    struct Case {
        const char* chip;
        double gb;
        int overrideFps;
        int expected;
    } cases[] = {{"Apple M2 Pro", 16, 0, 60}, {"Apple M2", 16, 0, 30}, {"Apple M1", 32, 0, 30},
                 {"Intel(R) Xeon", 64, 0, 30}, {"AMD EPYC", 8, 0, 30},    {"AMD EPYC", 64, 45, 60},
                 {"AMD EPYC", 8, 60, 60},      {"Apple M2 Pro", 16, 30, 30}};
    for (const auto& c : cases) EXPECT_EQ(video::machineFrameRate(c.chip, c.gb, c.overrideFps), c.expected) << c.chip;
}

TEST(CompositorProgramFormat, ResolutionRulesAndCache) {
    VideoCompositor::setBroadcastResolutionSettingMirror("1280x720");
    EXPECT_EQ(VideoCompositor::resolveProgramResolution(false), (VideoCompositor::Resolution{1280, 720}));
    VideoCompositor::setBroadcastResolutionSettingMirror("3840x2160");  // UHD only through the override
    EXPECT_EQ(VideoCompositor::resolveProgramResolution(false), (VideoCompositor::Resolution{1920, 1080}));
    setShowSimulatorResolutionOverride("3840x2160");
    EXPECT_EQ(VideoCompositor::resolveProgramResolution(false), (VideoCompositor::Resolution{3840, 2160}));
    setShowSimulatorResolutionOverride(std::nullopt);

    VideoCompositor::setBroadcastResolutionSettingMirror("1280x720");
    VideoCompositor::resetProgramFormatCacheForTesting();
    EXPECT_EQ(VideoCompositor::programResolution(), (VideoCompositor::Resolution{1280, 720}));
    VideoCompositor::setBroadcastResolutionSettingMirror("1920x1080");
    EXPECT_EQ(VideoCompositor::programResolution(), (VideoCompositor::Resolution{1280, 720})) << "cached";
    const int fps = VideoCompositor::programFrameRate();
    EXPECT_TRUE(fps == 30 || fps == 60);
    EXPECT_EQ(VideoCompositor::resolveProgramFrameRate(3840, false) == 60, fps == 60 && false) << "UHD runs at 30";
}

TEST(CompositorPipelineLog, ThrottleAndStatsLine) {
    testing_clock::useManualTime();
    EXPECT_TRUE(video::shouldLogThrottled("k-test", 5));
    testing_clock::advance(4900ms);
    EXPECT_FALSE(video::shouldLogThrottled("k-test", 5));
    testing_clock::advance(100ms);
    EXPECT_TRUE(video::shouldLogThrottled("k-test", 5));
    testing_clock::useRealTime();
    video::PipelineStatsWindow w;
    w.seconds = 5;
    w.inputFrames = 150;
    w.inputBytes = 1'500'000;
    const auto line = video::formatStatsLine(w);
    EXPECT_NE(line.find("In:30fps 2.4Mbps"), std::string::npos) << line;
    EXPECT_NE(line.find("❌"), std::string::npos);
}

class CompositorTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::adoptCurrentThread();
        VideoCompositor::setBroadcastResolutionSettingMirror("1280x720");
        VideoCompositor::resetProgramFormatCacheForTesting();
        compositor_ = VideoCompositor::create(quietEnvironment());
    }
    void TearDown() override {
        compositor_.reset();
        MainQueue::drain();
        testing_clock::useRealTime();
    }
    std::shared_ptr<VideoCompositor> compositor_;
};

TEST_F(CompositorTickTest, PacingCountsMissedTicksAndTellsSuspensionFromOverload) {
    testing_clock::useManualTime();
    const int fps = VideoCompositor::programFrameRate();
    const auto period = std::chrono::duration_cast<platform::dispatch::Duration>(std::chrono::duration<double>(1.0 / fps));
    compositor_->tickOnceForTest();
    testing_clock::advance(period * 24 / 10);  // round(2.4) - 1 = 1 missed
    compositor_->tickOnceForTest();
    EXPECT_EQ(compositor_->tickStats().missedTickEstimate, 1);
    testing_clock::advance(period * 3 / 2);  // under 1.75 periods: nothing
    compositor_->tickOnceForTest();
    EXPECT_EQ(compositor_->tickStats().missedTickEstimate, 1);
    testing_clock::advance(10s);  // a suspension resets the window
    compositor_->tickOnceForTest();
    EXPECT_EQ(compositor_->tickStats().missedTickEstimate, 0);
}

TEST_F(CompositorTickTest, StaleLocalSourceDropsAfterTwoAndAHalfSeconds) {
    testing_clock::useManualTime();
    compositor_->setLatestVideoBufferForTest(frame(64, 36));
    compositor_->tickOnceForTest();
    testing_clock::advance(2400ms);
    EXPECT_NE(compositor_->tickOnceForTest(), nullptr) << "held while fresh";
    testing_clock::advance(200ms);
    EXPECT_EQ(compositor_->tickOnceForTest(), nullptr) << "dropped once stale";
    EXPECT_EQ(compositor_->tickStats().staleDrops, 1);
    compositor_->tickOnceForTest();
    EXPECT_EQ(compositor_->tickStats().staleDrops, 1) << "fires once until a new frame";
}

TEST_F(CompositorTickTest, NoConsumerNoEncodeAndCPUCompositeWithOverlay) {
    std::vector<PixelBufferRef> encoded;
    compositor_->setEncodeObserverForTesting([&](const PixelBufferRef& f, video::MediaTime) { encoded.push_back(f); });
    compositor_->setLatestVideoBufferForTest(frame(640, 360));
    compositor_->tickOnceForTest();
    EXPECT_TRUE(encoded.empty()) << "nothing consumes the output";
    compositor_->setOutputConsumerForTesting(true);
    auto overlay = std::make_shared<platform::image::BgraImage>();
    overlay->width = 4;
    overlay->height = 4;
    overlay->pixels.assign(64, 0);
    for (int i = 0; i < 16; ++i) overlay->pixels[4 * i + 2] = overlay->pixels[4 * i + 3] = 255;  // opaque red
    compositor_->publishOverlayImage(overlay);
    compositor_->tickOnceForTest();
    ASSERT_EQ(encoded.size(), 1u);
    const auto size = VideoCompositor::programResolution();
    EXPECT_EQ(static_cast<int>(encoded[0]->width()), size.width);
    const auto view = encoded[0]->front();
    EXPECT_EQ(encoded[0]->planeData(view, 0)[2], 255) << "overlay drawn over the camera";
    EXPECT_EQ(compositor_->tickStats().cpuComposites, 1);
}

TEST_F(CompositorTickTest, PipelinedTicksHandEveryFrameToTheEncoderInOrder) {
    compositor_->setOutputConsumerForTesting(true);
    std::vector<std::int64_t> pts;  // encode thread until drained
    int nv12 = 0;
    compositor_->setEncoderFrameObserverForTesting(
        [&](const PixelBufferRef& f, video::MediaTime t) {
            if (f) pts.push_back(t.value);
            if (f && f->pixelFormat() == platform::surface::PixelFormat::nv12) ++nv12;
        });
    for (int i = 0; i < 20; ++i) {
        compositor_->setLatestVideoBufferForTest(frame(640, 360));
        compositor_->tickWithoutWaitingForEncodeForTest();
    }
    compositor_->drainEncodesForTest();
    ASSERT_EQ(pts.size(), 20u) << "one encode per tick, none dropped";
    EXPECT_EQ(nv12, 20) << "converted on the tick: the encode thread only encodes";
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_GT(pts[i], pts[i - 1]) << "in tick order";
    EXPECT_EQ(compositor_->tickStats().encodedFrames, 20);
    compositor_->setEncoderFrameObserverForTesting(nullptr);
}

TEST_F(CompositorTickTest, PoolRecreatesOnSizeChangeAndCapsOutstandingBuffers) {
    auto a = compositor_->makePoolBuffer(1920, 1080);
    ASSERT_NE(a, nullptr);
    auto b = compositor_->makePoolBuffer(1280, 720);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width(), 1280u);
    EXPECT_EQ(a->width(), 1920u) << "buffers handed out stay valid";
    std::vector<PixelBufferRef> held{b};
    for (int i = 0; i < 15; ++i) held.push_back(compositor_->makePoolBuffer(1280, 720));
    for (const auto& h : held) ASSERT_NE(h, nullptr);
    EXPECT_EQ(compositor_->makePoolBuffer(1280, 720), nullptr) << "16 out: the next is refused";
    held.pop_back();
    EXPECT_NE(compositor_->makePoolBuffer(1280, 720), nullptr);
    auto black = compositor_->blackBufferForShorts();
    EXPECT_EQ(black, compositor_->blackBufferForShorts());
}

TEST_F(CompositorTickTest, LocalFramesAreHeldThroughTheDelayBuffer) {
    testing_clock::useManualTime();
    auto f = frame(64, 36);
    compositor_->tcpQueue().sync([&] { compositor_->processFrameAsync(f, std::nullopt, true); });
    MainQueue::drain();  // the hop into the delay buffer
    EXPECT_EQ(BroadcastDelayBuffer::shared().videoFrameCount("local_usb"), 1);
    testing_clock::advance(800ms);
    EXPECT_EQ(compositor_->tickOnceForTest(), f);
    EXPECT_EQ(BroadcastDelayBuffer::shared().videoFrameCount("local_usb"), 0) << "pulled once due";
}

TEST_F(CompositorTickTest, FifoOpenedByAReaderPostsAutoStartOnce) {
    int posts = 0;
    auto token = platform::observe::NotificationCenter::defaultCenter().addObserver(
        VideoCompositor::kAutoStartCompositor, std::nullopt, [&](const auto&) { posts += 1; });
    compositor_->setupVideoPipe();
    struct stat info {};
    ASSERT_EQ(::lstat(compositor_->pipePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::this_thread::sleep_for(300ms);
    MainQueue::drain();
    EXPECT_EQ(compositor_->connectedClients.get(), 0) << "no reader, not open";
    const int reader = ::open(compositor_->pipePath().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(MainQueue::runUntil([&] { return compositor_->connectedClients.get() == 1; }, 10s));
    EXPECT_TRUE(compositor_->isPipeOpen());
    EXPECT_EQ(posts, 1);
    ::close(reader);
    ::unlink(compositor_->pipePath().c_str());
}

TEST(CompositorFifo, LeavesAPathThatIsNotItsFifoAlone) {
    auto env = quietEnvironment();
    env.pipePath += "-file";
    { std::ofstream(env.pipePath) << "keep"; }
    auto compositor = VideoCompositor::create(env);
    compositor->setupVideoPipe();
    struct stat info {};
    ASSERT_EQ(::lstat(env.pipePath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "a regular file is never replaced";
    ::unlink(env.pipePath.c_str());
}

TEST(CompositorStartStop, HeadlessStartTicksAndStopLeavesNoTicks) {
    MainQueue::adoptCurrentThread();
    VideoCompositor::resetProgramFormatCacheForTesting();
    auto env = quietEnvironment();
    env.runTimers = true;
    env.useNativeOverlayForBroadcast = false;
    auto compositor = VideoCompositor::create(env);
    compositor->setOutputConsumerForTesting(true);
    compositor->startCompositingHeadless();
    EXPECT_TRUE(compositor->isCompositing.get());
    EXPECT_TRUE(MainQueue::runUntil([&] { return compositor->tickStats().encodedFrames >= 3; }, 20s));
    compositor->stopCompositing();
    EXPECT_FALSE(compositor->isCompositing.get());
    compositor->tcpQueue().sync([] {});  // the queued cancel has run
    const auto ticks = compositor->tickStats().ticks;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(compositor->tickStats().ticks, ticks) << "no tick after the stop";
    MainQueue::drain();
}

}  // namespace
