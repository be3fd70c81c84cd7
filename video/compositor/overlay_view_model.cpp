#include "video/compositor/overlay_view_model.h"

#include <string>

#include "core/services/log.h"
#include "features/health/scene_diagnostics.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"
#include "video/compositor/broadcast_session.h"

namespace {
std::weak_ptr<OverlayViewModel>& currentModel() {
    static std::weak_ptr<OverlayViewModel> model;
    return model;
}
}  // namespace

std::string thermalStateName(int rawState) {
    switch (rawState) {
    case 0: return "nominal";
    case 1: return "fair";
    case 2: return "serious";
    case 3: return "critical";
    default: return "unknown(" + std::to_string(rawState) + ")";
    }
}

OverlayViewModel::OverlayViewModel() = default;
OverlayViewModel::~OverlayViewModel() = default;

std::shared_ptr<OverlayViewModel> OverlayViewModel::make(Options options) {
    auto model = std::make_shared<OverlayViewModel>();
    model->options_ = std::move(options);
    model->observedThermalState = model->options_.thermalState;
    model->install();
    return model;
}

void OverlayViewModel::install() {
    auto& center = options_.center ? *options_.center : platform::observe::NotificationCenter::defaultCenter();
    std::weak_ptr<OverlayViewModel> weakSelf = weak_from_this();
    auto main = platform::dispatch::DispatchQueue::main();
    // Each handler runs on the main queue and does nothing once the model is gone.
    auto observe = [&](const char* name, std::function<void(OverlayViewModel&, const platform::observe::Notification&)> run) {
        observers_.push_back(center.addObserver(name, main, [weakSelf, run](const platform::observe::Notification& note) {
            if (auto self = weakSelf.lock()) run(*self, note);
        }));
    };
    observe("appDidFinishLoading", [](OverlayViewModel& self, const auto&) {
        if (self.options_.hooks.resumeSceneAfterCrash) {
            self.options_.hooks.resumeSceneAfterCrash();
        } else {
            self.resumeSceneAfterCrash();
        }
    });
    observe("AutoStartCompositor", [](OverlayViewModel& self, const auto&) { self.handleAutoStartCompositor(); });
    observe("BroadcastStopped", [](OverlayViewModel& self, const auto&) { self.handleBroadcastStopped(); });
    observe("commentaryBoothEnabledChanged", [](OverlayViewModel& self, const auto&) {
        if (self.options_.hooks.boothHoldUpdate) self.options_.hooks.boothHoldUpdate();
    });
    observe("Feltcast.H264EncoderStalled", [](OverlayViewModel& self, const platform::observe::Notification& note) {
        self.observedEncoderStall = true;
        if (self.options_.hooks.encoderStalled) self.options_.hooks.encoderStalled(note);
    });
    observe("Feltcast.H264EncoderRecovered", [](OverlayViewModel& self, const auto&) {
        self.observedEncoderStall = false;
        if (self.options_.hooks.encoderRecovered) self.options_.hooks.encoderRecovered();
    });

    // The watchdog is armed exactly while the show is live.
    pipelineWatchdogCancellables_.push_back(
        broadcastConnectionState.publisher().receiveOn(main).sink([weakSelf](const BroadcastConnectionState& state) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (state.kind == BroadcastConnectionState::Kind::live)
                self->armPipelineWatchdog();
            else
                self->disarmPipelineWatchdog();
        }));

    sceneDiagnostics = std::make_shared<features::health::SceneDiagnostics>(weakSelf);
    sceneDiagnostics->start();
}

void OverlayViewModel::setBroadcastingSceneNumber(std::optional<std::int64_t> scene) {
    auto previous = broadcastingScene_.get();
    broadcastingScene_.set(scene);
    persistBroadcastingScene(previous, scene);
}

void OverlayViewModel::persistBroadcastingScene(std::optional<std::int64_t> previous, std::optional<std::int64_t> now) {
    auto& defaults = options_.defaults ? *options_.defaults : platform::UserDefaults::standard();
    if (now) {
        defaults.set(kLastBroadcastingSceneKey, platform::DefaultsValue(*now));
        double seconds =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        defaults.set(kLastBroadcastingTimestampKey, platform::DefaultsValue(seconds));
        return;
    }
    if (!previous) return;
    defaults.remove(kLastBroadcastingSceneKey);
    defaults.remove(kLastBroadcastingTimestampKey);
}

void OverlayViewModel::armPipelineWatchdog() {
    pipelineWatchdogArmedAt = std::chrono::system_clock::now();
    pipelineWatchdogGaveUp = false;
}

void OverlayViewModel::disarmPipelineWatchdog() { pipelineWatchdogArmedAt.reset(); }

void OverlayViewModel::handleAutoStartCompositor() {
    if (isPlaying.get() && broadcastingSceneNumber()) return;
    if (!isPlaying.get()) startStream();
    if (!broadcastingSceneNumber()) broadcastScene();
}

void OverlayViewModel::handleBroadcastStopped() {
    Log::write(Log::video,
               " COMP  │ BroadcastStopped notification received — stopping broadcast pipeline (keeping iPhone clients)",
               Log::Level::info);
    stopBroadcastPipeline(true);
    keepCompositorForProgramPreview();
}

void OverlayViewModel::handleAutoSceneSwitch(const AutoSceneSwitchMessage& message) {
    Log::write(Log::video, " Auto scene switch to scene " + std::to_string(message.sceneId) + " — no scenes yet, ignored",
               Log::Level::info);
}

void OverlayViewModel::setCardCameraScene(std::int64_t scene, bool absent) {
    if (absent) return;
    if (scene < 1) {
        cardCameraSceneNumber.reset();
    } else {
        cardCameraSceneNumber = scene;
    }
}

std::shared_ptr<OverlayViewModel> OverlayViewModel::current() { return currentModel().lock(); }

void OverlayViewModel::setCurrent(const std::shared_ptr<OverlayViewModel>& model) { currentModel() = model; }
