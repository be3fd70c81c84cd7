// Scene switching under manual time: the first frame, the 1.5 s fallback and
// a superseding switch each complete a switch exactly once; a remote camera
// completes at once; a transition video stages the switch. Compositing with
// a scene client starts and stops with its audio tap; the program goes to
// overlay-on-black and back; every encoded frame has the program size, on
// the CPU and on the GPU.
#include <gtest/gtest.h>

#include <filesystem>

#include "cameras/phone/controls/native_stream_client.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_queue.h"
#include "platform/observe/notification_center.h"
#include "platform/surface/surface.h"
#include "tests/video/compositor/compositor_test_frames.h"
#include "video/compositor/broadcast_delay_buffer.h"
#include "video/compositor/metal_compositor.h"
#include "video/compositor/video_compositor.h"

namespace {

using namespace std::chrono_literals;
using compositor_test::Pixel;
using platform::dispatch::DispatchQueue;
using platform::dispatch::MainQueue;
namespace testing_clock = platform::dispatch::testing;

class FakeMixer : public video::ProgramAudioMixer {
public:
    bool mixing = false, engine = true, tap = false;
    int installs = 0, removes = 0;
    video::ProgramAudioTap pending, installed;
    bool isMixing() const override { return mixing; }
    bool hasMixerEngine() const override { return engine; }
    bool streamingTapInstalled() const override { return tap; }
    void setPendingStreamingTap(video::ProgramAudioTap t) override { pending = std::move(t); }
    void installStreamingTap(video::ProgramAudioTap t) override {
        if (tap) return;
        tap = true;
        installed = std::move(t);
        ++installs;
    }
    void removeStreamingTap() override {
        tap = false;
        installed = nullptr;
        ++removes;
    }
};

class FakeTransition : public video::ProgramTransitionPlayer {
public:
    std::optional<std::string> filename;
    std::function<void()> onComplete;
    std::vector<std::string> played;
    std::optional<std::string> activeTransitionFilename() const override { return filename; }
    void setOnComplete(std::function<void()> completion) override { onComplete = std::move(completion); }
    void play(const std::string& name) override { played.push_back(name); }
};

PixelBufferRef solid(int w, int h, Pixel p) { return compositor_test::surface(w, h, [p](int, int) { return p; }); }

constexpr Pixel kGreen{0, 200, 0, 255};
constexpr Pixel kBlue{200, 0, 0, 255};
constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kRed{0, 0, 255, 255};

class SceneSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::adoptCurrentThread();
        VideoCompositor::setBroadcastResolutionSettingMirror("1280x720");
        VideoCompositor::resetProgramFormatCacheForTesting();
        testing_clock::useManualTime();
        BroadcastDelayBuffer::shared().removeSource("local_usb");  // frames of earlier tests in this process
        mixer = std::make_shared<FakeMixer>();
        transition = std::make_shared<FakeTransition>();
        compositor = VideoCompositor::create(environment());
        a = std::make_shared<NativeStreamClient>(DispatchQueue("test.client.a"));
        b = std::make_shared<NativeStreamClient>(DispatchQueue("test.client.b"));
        c = std::make_shared<NativeStreamClient>(DispatchQueue("test.client.c"));
    }
    void TearDown() override {
        if (compositor && compositor->isCompositing.get()) compositor->stopCompositing();
        settle();
        compositor.reset();
        MainQueue::drain();
        BroadcastDelayBuffer::shared().removeSource("local_usb");
        testing_clock::useRealTime();
    }
    virtual VideoCompositor::Environment environment() {
        VideoCompositor::Environment env;
        env.runTimers = false;
        env.useNativeOverlayForBroadcast = false;
        env.pipePath = (std::filesystem::temp_directory_path() / ("fc-switch-pipe-" + std::to_string(::getpid()))).string();
        env.audioMixer = mixer;
        env.transitionPlayer = transition;
        env.center = &center;
        return env;
    }
    // Every queue the switch touches has run what it was given (twice: each
    // may queue work on the others).
    void settle() {
        for (int round = 0; round < 2; ++round) {
            for (const auto& client : {a, b, c}) client->receiveQueue.sync([] {});
            compositor->tcpQueue().sync([] {});
            MainQueue::drain();
        }
    }
    void advance(platform::dispatch::Duration by) {
        testing_clock::advance(by);
        settle();
    }

    platform::observe::NotificationCenter center;
    std::shared_ptr<FakeMixer> mixer;
    std::shared_ptr<FakeTransition> transition;
    std::shared_ptr<VideoCompositor> compositor;
    std::shared_ptr<NativeStreamClient> a, b, c;
};

TEST_F(SceneSwitchTest, FirstFrameSwapsOnceAndDetachesTheOldClient) {
    compositor->startCompositing(a, 1);
    auto fa = solid(64, 36, kGreen);
    a->deliverFrame(fa);
    settle();
    EXPECT_EQ(compositor->latestVideoBuffer(), fa);

    const auto generation = compositor->sceneSwitchGeneration();
    compositor->switchScene(2, b);
    settle();
    EXPECT_EQ(compositor->activeSceneNumber(), 1) << "the old picture stays until the new client delivers";
    EXPECT_EQ(compositor->latestVideoBuffer(), fa);

    auto fb = solid(64, 36, kBlue);
    b->deliverFrame(fb);
    settle();
    EXPECT_EQ(compositor->activeSceneNumber(), 2);
    EXPECT_EQ(compositor->sceneSwitchGeneration(), generation + 1);
    EXPECT_EQ(compositor->sourceClient(), b);
    EXPECT_EQ(compositor->latestVideoBuffer(), fb);
    EXPECT_FALSE(a->hasFrameHook()) << "the old client no longer feeds the program";

    advance(2s);  // the fallback was cancelled by the swap
    EXPECT_EQ(compositor->latestVideoBuffer(), fb);
    auto fb2 = solid(64, 36, kBlue);
    b->deliverFrame(fb2);
    settle();
    EXPECT_EQ(compositor->latestVideoBuffer(), fb2) << "later frames flow as the on-air client's";

    compositor->switchScene(2, c);  // the scene already on air: nothing at all
    EXPECT_EQ(compositor->sceneSwitchGeneration(), generation + 1);
    EXPECT_FALSE(c->hasFrameHook());
}

TEST_F(SceneSwitchTest, SupersededSwitchAndFallbackWithoutAFrame) {
    compositor->startCompositing(a, 1);
    a->deliverFrame(solid(64, 36, kGreen));
    settle();
    compositor->switchScene(2, b);
    compositor->switchScene(3, c);
    settle();
    EXPECT_FALSE(b->hasFrameHook()) << "the superseded client's hook is removed on its own queue";
    b->deliverFrame(solid(64, 36, kBlue));
    settle();
    EXPECT_EQ(compositor->activeSceneNumber(), 1);

    advance(1400ms);
    EXPECT_EQ(compositor->activeSceneNumber(), 1);
    advance(200ms);  // the second switch's fallback
    EXPECT_EQ(compositor->activeSceneNumber(), 3);
    EXPECT_EQ(compositor->sourceClient(), c);
    EXPECT_EQ(compositor->latestVideoBuffer(), nullptr) << "no frame: the held picture is dropped";

    auto late = solid(64, 36, kRed);
    c->deliverFrame(late);  // after the fallback: an ordinary frame of the on-air client
    settle();
    EXPECT_EQ(compositor->latestVideoBuffer(), late);
    EXPECT_EQ(compositor->activeSceneNumber(), 3);
}

TEST_F(SceneSwitchTest, RemoteCameraCompletesAtOnceAndTransitionStagesTheSwitch) {
    compositor->startCompositing(a, 1);
    compositor->setActiveRemoteCameraID(std::string("phone-7"));
    compositor->switchScene(2, b);
    settle();
    EXPECT_EQ(compositor->activeSceneNumber(), 2) << "remote-pull";
    EXPECT_FALSE(b->hasFrameHook()) << "the picture comes from the delay buffer";
    compositor->setActiveRemoteCameraID(std::nullopt);

    transition->filename = "sting.mov";
    const auto generation = compositor->sceneSwitchGeneration();
    compositor->switchScene(3, c);
    EXPECT_TRUE(compositor->isPlayingTransition.get());
    settle();
    EXPECT_EQ(transition->played, std::vector<std::string>{"sting.mov"});
    EXPECT_EQ(compositor->sceneSwitchGeneration(), generation) << "staged only when the video completes";
    ASSERT_TRUE(transition->onComplete);
    transition->onComplete();
    EXPECT_FALSE(compositor->isPlayingTransition.get());
    EXPECT_EQ(compositor->sceneSwitchGeneration(), generation + 1);
    EXPECT_TRUE(c->hasFrameHook());
}

TEST_F(SceneSwitchTest, AudioTapWaitsForTheMixerAndIsRemovedByTheStop) {
    compositor->startCompositing(a, 1);
    MainQueue::drain();  // attempt 0: not mixing yet
    for (int i = 0; i < 19; ++i) advance(500ms);
    EXPECT_EQ(mixer->installs, 0);
    mixer->mixing = true;
    advance(500ms);  // attempt 20
    EXPECT_EQ(mixer->installs, 1);
    EXPECT_TRUE(mixer->pending) << "re-installed on any new mixer engine";
    EXPECT_FALSE(compositor->audioTapFailed.get());

    compositor->stopCompositing();
    settle();
    EXPECT_EQ(mixer->removes, 1);
    EXPECT_FALSE(mixer->pending);
    EXPECT_FALSE(a->hasFrameHook());
}

TEST_F(SceneSwitchTest, NoMixerFallsBackToSilenceAfterThirtySecondsOnce) {
    int failures = 0;
    auto token = center.addObserver(VideoCompositor::kAudioTapFailed, std::nullopt,
                                    [&](const platform::observe::Notification& note) {
                                        failures += 1;
                                        EXPECT_EQ(note.userInfo.count("reason"), 1u);
                                    });
    compositor->startCompositing(a, 1);
    MainQueue::drain();
    for (int i = 0; i < 70; ++i) advance(500ms);
    EXPECT_TRUE(compositor->audioTapFailed.get());
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(mixer->installs, 0);

    mixer->mixing = true;  // a device arrives mid-show
    center.post(VideoCompositor::kAudioMixerReady);
    MainQueue::drain();
    EXPECT_EQ(mixer->installs, 1);
}

class ProgramOutputTest : public SceneSwitchTest {
protected:
    void SetUp() override {
        SceneSwitchTest::SetUp();
        compositor->setOutputConsumerForTesting(true);
        compositor->setEncodeObserverForTesting([this](const PixelBufferRef& f, video::MediaTime) { encoded.push_back(f); });
        // An overlay that is clear but for a red square at its top-left corner.
        auto overlay = std::make_shared<platform::image::BgraImage>(compositor_test::image(
            128, 72, [](int x, int y) { return (x < 16 && y < 16) ? kRed : Pixel{0, 0, 0, 0}; }));
        compositor->publishOverlayImage(overlay);
    }
    // One tick; the frame it encoded.
    PixelBufferRef tick() {
        const auto before = encoded.size();
        compositor->tickOnceForTest();
        EXPECT_EQ(encoded.size(), before + 1);
        return encoded.empty() ? nullptr : encoded.back();
    }
    void expectProgramFrame(const PixelBufferRef& frame, Pixel middle) {
        ASSERT_NE(frame, nullptr);
        const auto size = VideoCompositor::programResolution();
        EXPECT_EQ(static_cast<int>(frame->width()), size.width);
        EXPECT_EQ(static_cast<int>(frame->height()), size.height);
        const auto centre = compositor_test::at(*frame, size.width / 2, size.height / 2);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(centre[i], middle[i], 3) << "channel " << i;
        const auto corner = compositor_test::at(*frame, 4, 4);
        EXPECT_NEAR(corner[2], 255, 3) << "the overlay is on top";
        EXPECT_NEAR(corner[1], 0, 3);
    }
    std::vector<PixelBufferRef> encoded;
};

TEST_F(ProgramOutputTest, SwitchToBlackAndBack) {
    compositor->startCompositing(a, 1);
    MainQueue::drain();
    a->deliverFrame(solid(64, 36, kGreen));
    settle();
    expectProgramFrame(tick(), kGreen);

    compositor->switchToOverlayOnBlack(2);
    settle();
    EXPECT_EQ(compositor->activeSceneNumber(), 2);
    EXPECT_FALSE(a->hasFrameHook());
    expectProgramFrame(tick(), kBlack);
    a->deliverFrame(solid(64, 36, kGreen));  // detached: reaches nothing
    settle();
    expectProgramFrame(tick(), kBlack);

    compositor->switchScene(1, a);
    a->deliverFrame(solid(64, 36, kGreen));
    settle();
    EXPECT_EQ(compositor->activeSceneNumber(), 1);
    expectProgramFrame(tick(), kGreen);
    EXPECT_EQ(compositor->tickStats().cpuComposites, 2) << "no GPU in this environment";
}

class GPUProgramOutputTest : public ProgramOutputTest {
protected:
    void SetUp() override {
        gpu = video::MetalCompositor::create(video::MetalCompositor::Options{});
        if (!gpu) GTEST_SKIP() << "no GL device";
        ProgramOutputTest::SetUp();
    }
    VideoCompositor::Environment environment() override {
        auto env = SceneSwitchTest::environment();
        env.gpuCompositor = [this] { return gpu.get(); };
        return env;
    }
    std::unique_ptr<video::MetalCompositor> gpu;
};

TEST_F(GPUProgramOutputTest, LiveFramesAreCompositedOnTheGPUAtProgramSize) {
    compositor->startCompositing(a, 1);
    MainQueue::drain();
    a->deliverFrame(solid(64, 36, kGreen));
    settle();
    expectProgramFrame(tick(), kGreen);
    compositor->switchToOverlayOnBlack(2);
    settle();
    expectProgramFrame(tick(), kBlack);
    EXPECT_EQ(compositor->tickStats().cpuComposites, 0);
}

TEST_F(GPUProgramOutputTest, ACutDissolvesFromTheOldSceneUnderTheOverlay) {
    compositor->startCompositing(a, 1);
    MainQueue::drain();
    a->deliverFrame(solid(64, 36, kGreen));
    settle();
    expectProgramFrame(tick(), kGreen);

    compositor->noteSceneCut();  // arms from the frame the last tick composited
    compositor->switchScene(2, b);
    b->deliverFrame(solid(64, 36, kBlue));
    settle();
    advance(100ms);  // half-way through the 0.2 s dissolve: eased progress 0.5
    expectProgramFrame(tick(), Pixel{100, 100, 0, 255});
    advance(200ms);
    expectProgramFrame(tick(), kBlue);
}

// A plain over of frames at the program's size: on a software rasteriser the
// CPU blend draws it (the shader costs several times the CPU), on a GPU the
// shader; the picture is the same either way.
TEST_F(GPUProgramOutputTest, PlainOverAtProgramSizeGivesTheShadersPictureOnEitherPath) {
    const auto size = VideoCompositor::programResolution();
    const auto panel = [](int x, int y) {
        if (x < 16 && y < 16) return kRed;
        return (x / 8 + y / 8) % 2 ? Pixel{60, 20, 10, 128} : Pixel{0, 0, 0, 0};
    };
    auto overlay = std::make_shared<platform::image::BgraImage>(compositor_test::image(size.width, size.height, panel));
    compositor->publishOverlayImage(overlay);
    compositor->startCompositing(a, 1);
    MainQueue::drain();
    auto camera = compositor_test::surface(size.width, size.height, [](int x, int y) {
        return Pixel{x % 256, y % 256, (x + y) % 256, 255};
    });
    a->deliverFrame(camera);
    settle();
    advance(600ms);  // past the crossfade from the fixture's overlay
    const auto frame = tick();
    ASSERT_NE(frame, nullptr);
    const bool software = gpu->device()->isSoftwareRasterizer();
    EXPECT_EQ(compositor->tickStats().cpuComposites, software ? 1 : 0);
    auto shader = gpu->composite(camera, *overlay, false, video::CamGrade::neutral(), size.width, size.height);
    ASSERT_NE(shader, nullptr);
    for (int y = 0; y < size.height; y += 37)
        for (int x = 0; x < size.width; x += 41) {
            const auto ours = compositor_test::at(*frame, x, y), theirs = compositor_test::at(*shader, x, y);
            for (std::size_t c = 0; c < 4; ++c) ASSERT_NEAR(ours[c], theirs[c], 1) << x << "," << y << " c" << c;
        }
}

}  // namespace
