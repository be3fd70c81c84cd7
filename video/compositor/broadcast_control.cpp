// The view model's broadcast control: bringing the program pipeline up
// (compositing with the active scene's client, or headless after 5 s),
// putting a scene on air, activating a scene, tearing the broadcast down
// while the phones stay connected, the program preview hold, and offering
// the scene of a crashed show again. Main thread only.
#include <chrono>
#include <nlohmann/json.hpp>

#include "cameras/phone/controls/native_stream_client.h"
#include "core/backend/backend_ready_gate.h"
#include "core/game/game_state_manager.h"
#include "core/services/log.h"
#include "overlay/graphics/telestrator_store.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/http/http_client.h"
#include "video/compositor/broadcast_session.h"
#include "video/compositor/overlay_view_model.h"
#include "video/compositor/video_compositor.h"
#include "video/compositor/video_pipeline_log.h"

using platform::dispatch::DispatchQueue;

namespace {

constexpr int kSceneClientPolls = 10;
constexpr auto kSceneClientPoll = std::chrono::milliseconds(500);
constexpr double kResumeHintMaxAge = 300;

void comp(const std::string& message, Log::Level level = Log::Level::info) {
    Log::write(Log::video, " COMP  │ " + message, level);
}

double secondsSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The engine's active-scene endpoint, sent once the engine is ready, off the
// main thread; the answer is not awaited.
void postActiveSceneToBackend(std::int64_t scene) {
    platform::http::Request request;
    request.method = "POST";
    request.url = "http://127.0.0.1:3000/api/broadcast/active-scene";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = nlohmann::json{{"scene_number", scene}}.dump();
    request.idleTimeout = std::chrono::seconds(60);
    request.totalTimeout = std::chrono::seconds(60);
    core::backend::BackendReadyGate::shared().whenReady([request] {
        DispatchQueue::global().async([request] { (void)platform::http::perform(request); });
    });
}

bool broadcastScreenUp(const GameStateManager& game) {
    return game.showStartingSoon.get() || game.showEndingSoon.get() || game.isPlayingIntro.get() ||
           game.isPlayingOutro.get() || game.introAudioStillPlaying.get();
}

}  // namespace

bool OverlayViewModel::compositorIsCompositing() const {
    if (options_.hooks.isCompositing) return options_.hooks.isCompositing();
    return options_.compositor && options_.compositor->isCompositing.get();
}

void OverlayViewModel::startStream() {
    isPlaying.set(true);
    previewHoldsCompositor = false;
    broadcastConnectionState.set(BroadcastConnectionState::connecting());
    // Audio initialisation and sleep prevention belong to the pipeline's owner.
    if (options_.hooks.pipelineStarted) options_.hooks.pipelineStarted();
    waitForSceneClient(0);
}

void OverlayViewModel::waitForSceneClient(int attempt) {
    auto compositor = options_.compositor;
    if (!compositor) return;
    if (attempt >= kSceneClientPolls) {
        comp("No scene clients after 5 seconds — starting headless compositing for overlay-only output",
             Log::Level::warning);
        if (!compositor->isCompositing.get()) compositor->startCompositingHeadless();
        return;
    }
    const std::int64_t scene = activeSceneNumber.get();
    if (auto found = sceneClients.find(scene); found != sceneClients.end() && found->second) {
        if (!compositor->isCompositing.get()) {
            compositor->startCompositing(found->second, static_cast<int>(scene));
        } else {
            comp("Compositor already running — upgrading headless → scene " + std::to_string(scene));
            compositor->switchScene(static_cast<int>(scene), found->second);
        }
        return;
    }
    if (attempt == 0) {
        auto game = GameStateManager::current();
        if (game && broadcastScreenUp(*game) && !compositor->isCompositing.get()) {
            comp("No scene client but broadcast screen active — starting headless immediately");
            compositor->startCompositingHeadless();
        }
        video::pipelineLog(video::PipelineStage::recv, "Waiting for scene " + std::to_string(scene) + " client...",
                           video::PipelineLogLevel::info, "wait_scene", 10);
    }
    std::weak_ptr<OverlayViewModel> weakSelf = weak_from_this();
    DispatchQueue::main().asyncAfter(kSceneClientPoll, [weakSelf, attempt] {
        if (auto self = weakSelf.lock()) self->waitForSceneClient(attempt + 1);
    });
}

void OverlayViewModel::broadcastScene(std::optional<std::int64_t> scene) {
    const std::int64_t onAir = scene ? *scene : activeSceneNumber.get();
    setBroadcastingSceneNumber(onAir);
    video::BroadcastSession::shared().setIsActive(true);
    broadcastConnectionState.set(BroadcastConnectionState::live());
    // The program mix and the shorts recorder start with the scene on air.
    if (options_.hooks.sceneOnAir) options_.hooks.sceneOnAir(onAir);
}

void OverlayViewModel::activateScene(std::int64_t scene) {
    std::weak_ptr<OverlayViewModel> weakSelf = weak_from_this();
    DispatchQueue::main().async([weakSelf, scene] {
        if (auto self = weakSelf.lock()) self->setActiveScene(scene);
    });
    const auto& cameras = options_.cameras;
    if (cameras.tileBroken && cameras.tileBroken(scene)) {
        comp("activateScene(" + std::to_string(scene) + ") targeted a BROKEN tile — forcing recovery",
             Log::Level::warning);
        if (cameras.recoverBrokenScene) cameras.recoverBrokenScene(scene);
    }
    if (options_.postActiveScene) {
        options_.postActiveScene(scene);
    } else {
        postActiveSceneToBackend(scene);
    }
}

void OverlayViewModel::setActiveScene(std::int64_t scene) {
    const std::int64_t previous = activeSceneNumber.get();
    activeSceneNumber.set(scene);
    applyActiveSceneRule(previous);
}

void OverlayViewModel::applyActiveSceneRule(std::int64_t previous) {
    const std::int64_t now = activeSceneNumber.get();
    if (now == previous) return;
    const std::string change = "activeSceneNumber " + std::to_string(previous) + " → " + std::to_string(now);
    if (isPlaying.get()) {
        comp(change + ", switching compositor");
        switchProgramToScene(now);
    } else {
        comp(change + ", NOT switching (isPlaying=false)", Log::Level::warning);
        overlay::graphics::TelestratorStore::shared().sceneCut();
    }
}

void OverlayViewModel::stopBroadcastPipeline(bool resetState) {
    comp(std::string("stopBroadcastPipeline() — resetting encoder + compositor, keeping iPhone clients (resetState=") +
         (resetState ? "true" : "false") + ")");
    isPlaying.set(false);
    previewHoldsCompositor = false;
    if (resetState) broadcastConnectionState.set(BroadcastConnectionState::idle());
    if (auto compositor = options_.compositor) {
        compositor->stopCompositingAndEncoder();
        compositor->reinitializeEncoderForNextBroadcast();
    }
    // Sleep prevention, the shorts recorder and the program mix stop with the pipeline.
    if (options_.hooks.pipelineStopped) options_.hooks.pipelineStopped();
    if (broadcastingSceneNumber()) setBroadcastingSceneNumber(std::nullopt);
    video::BroadcastSession::shared().setIsActive(false);
    if (options_.hooks.boothHoldUpdate) options_.hooks.boothHoldUpdate();
}

void OverlayViewModel::keepCompositorForProgramPreview() {
    if (isPlaying.get()) return;
    previewHoldsCompositor = true;
    if (compositorIsCompositing()) return;
    comp("Show ended — keeping the compositor running for the program preview");
    if (options_.hooks.startCompositorForPreview) {
        options_.hooks.startCompositorForPreview();
    } else {
        waitForSceneClient(0);
    }
}

void OverlayViewModel::resumeSceneAfterCrash() {
    auto& defaults = options_.defaults ? *options_.defaults : platform::UserDefaults::standard();
    const auto scene = defaults.integer(kLastBroadcastingSceneKey);
    if (!scene) return;
    const double stamp = defaults.number(kLastBroadcastingTimestampKey).value_or(0);
    const double age = secondsSince1970() - stamp;
    const std::string ageText = std::to_string(static_cast<long long>(age));
    if (age >= 0 && age <= kResumeHintMaxAge) {
        comp("🔁 Auto-resume scene preference " + std::to_string(*scene) + " (crash recovery, age " + ageText +
             "s) — NOT auto-starting broadcast; awaiting Go Live");
        setActiveScene(*scene);
        return;
    }
    defaults.remove(kLastBroadcastingSceneKey);
    defaults.remove(kLastBroadcastingTimestampKey);
    comp("Auto-resume skipped — hint stale (age " + ageText + "s)");
}
