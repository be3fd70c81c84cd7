// The view model driving a real compositor (no timers, no encoder) under
// manual time: which source the program scene switch picks by seats, USB
// camera health and phone data age, the wait for a scene client with its
// headless fallback and upgrade, activation, the stop, and the crash-resume
// hint's age limit.
#include <gtest/gtest.h>

#include <filesystem>

#include "cameras/phone/controls/native_stream_client.h"
#include "features/scenes/scene_seat_mapping_manager.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_queue.h"
#include "platform/observe/notification_center.h"
#include "video/compositor/broadcast_session.h"
#include "video/compositor/overlay_view_model.h"
#include "video/compositor/video_compositor.h"

namespace {

using namespace std::chrono_literals;
using platform::dispatch::DispatchQueue;
using platform::dispatch::MainQueue;
namespace testing_clock = platform::dispatch::testing;

double clockSeconds() {
    return std::chrono::duration<double>(platform::dispatch::now().time_since_epoch()).count();
}

class ViewModelProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::adoptCurrentThread();
        testing_clock::useManualTime();
        dir = std::filesystem::temp_directory_path() /
              ("fc-ovm-program-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        defaults = std::make_unique<platform::UserDefaults>(dir / "defaults.json");
        SceneSeatMappingManager::shared().sceneToSeats.set({{1, {1, 2}}, {2, {3}}, {3, {4, 5}}});
        rebuild();
    }
    void TearDown() override {
        model.reset();
        if (compositor && compositor->isCompositing.get()) compositor->stopCompositing();
        if (compositor) compositor->tcpQueue().sync([] {});
        compositor.reset();
        MainQueue::drain();
        SceneSeatMappingManager::shared().sceneToSeats.set({});
        video::BroadcastSession::shared().setIsActive(false);
        testing_clock::useRealTime();
        defaults.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void rebuild() {
        model.reset();
        VideoCompositor::Environment env;
        env.runTimers = false;
        env.useNativeOverlayForBroadcast = false;
        env.pipePath = (dir / "pipe").string();
        env.center = &center;
        compositor = VideoCompositor::create(env);
        OverlayViewModel::Options options;
        options.defaults = defaults.get();
        options.center = &center;
        options.compositor = compositor;
        options.cameras.usbCamera = [this](std::int64_t scene) -> std::optional<OverlayViewModel::USBSceneCameraReading> {
            if (scene == usbScene) return usb;
            return std::nullopt;
        };
        options.cameras.livePhoneCamera = [this](std::int64_t scene) { return scene == livePhoneScene; };
        options.cameras.cardReadingScene = [this] { return cardScene; };
        options.cameras.tileBroken = [](std::int64_t scene) { return scene == 3; };
        options.cameras.recoverBrokenScene = [this](std::int64_t scene) { recovered.push_back(scene); };
        options.postActiveScene = [this](std::int64_t scene) { posted.push_back(scene); };
        model = OverlayViewModel::make(options);
    }
    void settle() {
        compositor->tcpQueue().sync([] {});
        MainQueue::drain();
    }
    std::shared_ptr<NativeStreamClient> client(std::optional<double> lastDataAge, std::int64_t frames) {
        auto made = std::make_shared<NativeStreamClient>(DispatchQueue("test.scene.client"));
        for (std::int64_t i = 0; i < frames; ++i) made->noteDataReceived(clockSeconds(), true);
        if (lastDataAge) made->noteDataReceived(clockSeconds() - *lastDataAge, false);
        return made;
    }

    std::filesystem::path dir;
    std::unique_ptr<platform::UserDefaults> defaults;
    platform::observe::NotificationCenter center;
    std::shared_ptr<VideoCompositor> compositor;
    std::shared_ptr<OverlayViewModel> model;
    std::int64_t usbScene = -1, livePhoneScene = -1;
    std::optional<std::int64_t> cardScene;
    OverlayViewModel::USBSceneCameraReading usb;
    std::vector<std::int64_t> recovered, posted;
};

TEST_F(ViewModelProgramTest, ProgramSceneSwitchPicksTheSource) {
    enum class Source { refused, usbCamera, phoneClient, overlayOnBlack };
    struct Case {
        const char* name;
        std::int64_t scene;
        std::optional<std::uint64_t> usbFrames;
        double usbAge;
        std::optional<double> clientDataAge;  // none: no client
        bool livePhone;
        std::optional<std::int64_t> card;
        Source expected;
    };
    const Case cases[] = {
        {"no seats", 9, std::nullopt, 0, std::nullopt, false, std::nullopt, Source::refused},
        {"no seats, card scene", 9, std::nullopt, 0, std::nullopt, false, 9, Source::overlayOnBlack},
        {"usb delivering", 2, 15, 2.4, std::nullopt, false, std::nullopt, Source::usbCamera},
        {"usb too few frames", 2, 14, 0.1, std::nullopt, false, std::nullopt, Source::overlayOnBlack},
        {"usb silent", 2, 15, 2.5, std::nullopt, false, std::nullopt, Source::overlayOnBlack},
        {"usb wins over a fresh phone", 2, 15, 0.1, 0.1, false, std::nullopt, Source::usbCamera},
        {"phone data fresh", 3, std::nullopt, 0, 2.4, false, std::nullopt, Source::phoneClient},
        {"phone data stale, camera streaming", 3, std::nullopt, 0, 2.5, true, std::nullopt, Source::phoneClient},
        {"phone data stale", 3, std::nullopt, 0, 2.5, false, std::nullopt, Source::overlayOnBlack},
        {"camera streaming, no client", 3, std::nullopt, 0, std::nullopt, true, std::nullopt, Source::overlayOnBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        usbScene = c.usbFrames ? c.scene : -1;
        usb = {c.usbFrames.value_or(0), clockSeconds() - c.usbAge, 0xabcd};
        livePhoneScene = c.livePhone ? c.scene : -1;
        cardScene = c.card;
        std::shared_ptr<NativeStreamClient> sceneClient;
        if (c.clientDataAge) sceneClient = client(c.clientDataAge, 3);
        if (sceneClient) model->sceneClients[c.scene] = sceneClient;
        model->setBroadcastingSceneNumber(1);
        const auto generation = compositor->sceneSwitchGeneration();

        model->switchProgramToScene(c.scene);
        settle();
        if (c.expected == Source::refused) {
            EXPECT_EQ(compositor->sceneSwitchGeneration(), generation);
            EXPECT_EQ(model->broadcastingSceneNumber(), 1) << "the broadcasting scene does not change";
            continue;
        }
        EXPECT_EQ(model->broadcastingSceneNumber(), c.scene) << "on air follows the switch";
        EXPECT_EQ(compositor->sceneSwitchGeneration(), generation + 1);
        switch (c.expected) {
        case Source::usbCamera:
            EXPECT_EQ(compositor->programSourceKey(), "usbscene_usb_0000abcd");
            EXPECT_EQ(compositor->activeSceneNumber(), c.scene);
            break;
        case Source::phoneClient:
            EXPECT_TRUE(sceneClient->hasFrameHook()) << "waiting for the client's first frame";
            break;
        case Source::overlayOnBlack:
            EXPECT_EQ(compositor->activeSceneNumber(), c.scene);
            EXPECT_EQ(compositor->programSourceKey(), "local_usb");
            EXPECT_EQ(compositor->sourceClient(), nullptr);
            break;
        default: break;
        }
    }

    rebuild();  // nothing on air: nothing starts to be on air
    model->switchProgramToScene(1);
    EXPECT_FALSE(model->broadcastingSceneNumber());
}

TEST_F(ViewModelProgramTest, WaitsForTheSceneClientThenGoesHeadlessAndUpgrades) {
    model->activeSceneNumber.set(2);
    model->startStream();
    EXPECT_TRUE(model->isPlaying.get());
    EXPECT_EQ(model->broadcastConnectionState.get(), BroadcastConnectionState::connecting());
    for (int i = 0; i < 9; ++i) {
        testing_clock::advance(500ms);
        MainQueue::drain();
    }
    EXPECT_FALSE(compositor->isCompositing.get());
    testing_clock::advance(500ms);
    MainQueue::drain();
    EXPECT_TRUE(compositor->isCompositing.get()) << "headless after ten polls";
    EXPECT_EQ(compositor->activeSceneNumber(), 0);

    auto late = client(0.1, 1);
    model->sceneClients[2] = late;
    model->waitForSceneClient(0);
    EXPECT_TRUE(late->hasFrameHook()) << "the running compositor switches to the scene";
    EXPECT_EQ(compositor->sceneSwitchGeneration(), 1);

    // A client already there: compositing starts with it at once.
    rebuild();
    auto ready = client(0.1, 1);
    model->sceneClients[1] = ready;
    model->startStream();
    EXPECT_TRUE(compositor->isCompositing.get());
    EXPECT_EQ(compositor->activeSceneNumber(), 1);
    EXPECT_EQ(compositor->sourceClient(), ready);
}

TEST_F(ViewModelProgramTest, ActivationStopAndPreviewHold) {
    model->activateScene(3);
    EXPECT_EQ(posted, std::vector<std::int64_t>{3});
    EXPECT_EQ(recovered, std::vector<std::int64_t>{3}) << "a broken tile is recovered at once";
    EXPECT_EQ(model->activeSceneNumber.get(), 1) << "the active scene changes on the main queue";
    MainQueue::drain();
    EXPECT_EQ(model->activeSceneNumber.get(), 3);
    EXPECT_EQ(compositor->sceneSwitchGeneration(), 0) << "not playing: the program does not move";

    model->startStream();
    model->broadcastScene();
    EXPECT_EQ(model->broadcastingSceneNumber(), 3);
    model->activateScene(2);
    MainQueue::drain();
    EXPECT_EQ(model->broadcastingSceneNumber(), 2) << "playing: the program and the scene on air follow";
    EXPECT_EQ(compositor->activeSceneNumber(), 2);

    model->stopBroadcastPipeline(false);
    EXPECT_FALSE(model->isPlaying.get());
    EXPECT_EQ(model->broadcastConnectionState.get(), BroadcastConnectionState::live()) << "resetState false keeps it";
    EXPECT_FALSE(compositor->isCompositing.get());
    EXPECT_FALSE(model->broadcastingSceneNumber());
    EXPECT_FALSE(video::BroadcastSession::shared().isActive());

    model->keepCompositorForProgramPreview();
    EXPECT_TRUE(model->previewHoldsCompositor);
    for (int i = 0; i < 10; ++i) {
        testing_clock::advance(500ms);
        MainQueue::drain();
    }
    EXPECT_TRUE(compositor->isCompositing.get()) << "the preview runs headless";
}

TEST_F(ViewModelProgramTest, ResumeHintHonoursItsAge) {
    const double nowSince1970 =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    struct Case {
        double age;
        bool resumed;
    } cases[] = {{299, true}, {301, false}, {-60, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        model->activeSceneNumber.set(1);
        defaults->set(OverlayViewModel::kLastBroadcastingSceneKey, platform::DefaultsValue(std::int64_t(3)));
        defaults->set(OverlayViewModel::kLastBroadcastingTimestampKey, platform::DefaultsValue(nowSince1970 - c.age));
        model->resumeSceneAfterCrash();
        EXPECT_EQ(model->activeSceneNumber.get(), c.resumed ? 3 : 1);
        EXPECT_EQ(defaults->contains(OverlayViewModel::kLastBroadcastingSceneKey), c.resumed);
        EXPECT_FALSE(model->isPlaying.get()) << "never goes live by itself";
    }
}

}  // namespace
