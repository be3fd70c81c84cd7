// Scene switching and the program audio tap. A switch to a scene with its own
// wired client keeps the old picture until the new client's first decoded
// frame, a 1.5 s fallback, or a newer switch, whichever comes first; the
// swap itself runs on tcpQueue, ordered with the output tick. The audio tap
// hands the mixer's program audio to the encoder once a mixer runs.
#include <cstdio>

#include "cameras/phone/controls/native_stream_client.h"
#include "core/services/log.h"
#include "platform/observe/notification_center.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/compositor/metal_compositor.h"
#include "video/compositor/scene_cut_dissolve.h"
#include "video/compositor/video_compositor.h"

using platform::dispatch::DispatchQueue;

namespace {

constexpr auto kSwitchFallback = std::chrono::milliseconds(1500);
constexpr int kAudioTapAttempts = 60;  // half a second apart: 30 s
constexpr auto kAudioTapRetry = std::chrono::milliseconds(500);

void comp(const std::string& message, Log::Level level = Log::Level::info) {
    Log::write(Log::video, " COMP  │ " + message, level);
}

bool lanLocalPathOn() {
    static const bool on = [] {
        const char* value = std::getenv("FC_LAN_LOCAL_PATH");
        return value && std::string(value) == "1";
    }();
    return on;
}

std::string describeClient(int scene, const std::shared_ptr<NativeStreamClient>& client) {
    if (!client) return "nil";
    return "scene" + std::to_string(scene) + "/conn=" + (client->isConnected.get() ? "true" : "false") +
           "/frames=" + std::to_string(client->frameCount());
}

void detachOnOwnQueue(const std::shared_ptr<NativeStreamClient>& client) {
    if (!client) return;
    client->receiveQueue.async([client] { client->setFrameHook(nullptr); });
}

}  // namespace

struct VideoCompositor::SceneSwitchContext {
    std::int64_t generation = 0;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    double beginTime = 0;
    int oldScene = 0;
    int newScene = 0;
    std::shared_ptr<NativeStreamClient> oldClient;
    std::shared_ptr<NativeStreamClient> newClient;
};

std::shared_ptr<NativeStreamClient> VideoCompositor::sourceClient() const {
    std::lock_guard guard(sourceClientLock_);
    return sourceClient_.lock();
}

void VideoCompositor::setSourceClient(const std::shared_ptr<NativeStreamClient>& client) {
    std::lock_guard guard(sourceClientLock_);
    sourceClient_ = client;
}

video::MetalCompositor* VideoCompositor::gpu() const {
    return environment_.gpuCompositor ? environment_.gpuCompositor() : nullptr;
}

void VideoCompositor::invalidateVideoLegHistory() {
    if (auto* compositor = gpu()) compositor->invalidateVideoLegHistory();
}

void VideoCompositor::noteSceneCut() {
    if (sceneCutDissolve_) sceneCutDissolve_->noteSceneCut();
}

void VideoCompositor::cancelPendingSceneSwitchTimeout() {
    std::lock_guard guard(sourceClientLock_);
    if (pendingSceneSwitchTimeoutWork_) pendingSceneSwitchTimeoutWork_->store(true);
    pendingSceneSwitchTimeoutWork_.reset();
}

// ---- Entering a switch (main thread) --------------------------------------------------

void VideoCompositor::switchScene(int sceneNumber, const std::shared_ptr<NativeStreamClient>& client) {
    if (sceneNumber == activeSceneNumber_.load()) return;
    {
        std::lock_guard guard(crossThreadRefLock_);
        activeLocalSceneCamID_.reset();
    }
    auto player = environment_.transitionPlayer;
    if (!player || !player->activeTransitionFilename()) {
        beginSceneSwitch(sceneNumber, client);
        return;
    }
    isPlayingTransition.set(true);
    if (auto filename = player->activeTransitionFilename()) {
        auto self = weak();
        player->setOnComplete([self, sceneNumber, client] {
            auto compositor = self.lock();
            if (!compositor) return;
            compositor->isPlayingTransition.set(false);
            compositor->beginSceneSwitch(sceneNumber, client);
        });
        std::weak_ptr<video::ProgramTransitionPlayer> weakPlayer = player;
        DispatchQueue::main().async([weakPlayer, name = *filename] {
            if (auto p = weakPlayer.lock()) p->play(name);
        });
    } else {
        isPlayingTransition.set(false);
        beginSceneSwitch(sceneNumber, client);
    }
}

void VideoCompositor::beginSceneSwitch(int sceneNumber, const std::shared_ptr<NativeStreamClient>& client) {
    const double begin = now();
    const int oldScene = activeSceneNumber_.load();
    auto oldClient = sourceClient();

    std::string newDescription = describeClient(sceneNumber, client);
    if (client) {
        newDescription += "/lastData=";
        if (auto last = client->lastDataReceivedTime()) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1fs", begin - *last);
            newDescription += text;
        } else {
            newDescription += "never";
        }
    }
    comp("[SceneSwitch] begin " + std::to_string(oldScene) + "→" + std::to_string(sceneNumber) +
         " old=" + describeClient(oldScene, oldClient) + " new=" + newDescription);

    cancelPendingSceneSwitchTimeout();
    std::shared_ptr<NativeStreamClient> superseded;
    {
        std::lock_guard guard(sourceClientLock_);
        superseded = pendingSceneSwitchClient_.lock();
        pendingSceneSwitchClient_ = client;
    }
    if (superseded && superseded != client && superseded != oldClient) {
        comp("[SceneSwitch] superseding prior pending switch");
        detachOnOwnQueue(superseded);
    }

    auto context = std::make_shared<SceneSwitchContext>();
    context->generation = ++sceneSwitchGeneration_;
    context->beginTime = begin;
    context->oldScene = oldScene;
    context->newScene = sceneNumber;
    context->oldClient = oldClient;
    context->newClient = client;

    std::optional<std::string> remote;
    {
        std::lock_guard guard(crossThreadRefLock_);
        remote = activeRemoteCameraID_;
    }
    auto self = weak();
    if (!lanLocalPathOn() && remote) {
        // A remote camera's picture comes from the delay buffer, not the client.
        tcpQueue_.async([self, context] {
            if (auto c = self.lock()) c->completeSceneSwitch(context, nullptr, "remote-pull");
        });
        return;
    }
    if (client) {
        std::weak_ptr<NativeStreamClient> weakClient = client;
        client->setFrameHook([self, context, weakClient](const PixelBufferRef& frame) {
            if (auto c = self.lock()) c->pendingClientFrameHandler(context, weakClient, frame);
        });
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard guard(sourceClientLock_);
        pendingSceneSwitchTimeoutWork_ = cancelled;
    }
    tcpQueue_.asyncAfter(kSwitchFallback, [self, context, cancelled] {
        if (cancelled->load()) return;
        if (auto c = self.lock()) c->completeSceneSwitch(context, nullptr, "timeout");
    });
}

// ---- Completing a switch (tcpQueue) ---------------------------------------------------

void VideoCompositor::pendingClientFrameHandler(const std::shared_ptr<SceneSwitchContext>& context,
                                                const std::weak_ptr<NativeStreamClient>& client,
                                                const PixelBufferRef& frame) {
    std::optional<double> captureTime;
    auto strongClient = client.lock();
    if (strongClient) captureTime = strongClient->popOldestCaptureTime();
    auto self = weak();
    tcpQueue_.async([self, context, client, frame, captureTime] {
        auto c = self.lock();
        if (!c) return;
        if (!context->done->load()) {
            c->completeSceneSwitch(context, frame, "first-frame");
            return;
        }
        // After the swap this hook carries the on-air client's frames; a
        // frame of any other client is dropped.
        if (c->sourceClient() == client.lock()) c->processFrameAsync(frame, captureTime, true);
    });
}

void VideoCompositor::completeSceneSwitch(const std::shared_ptr<SceneSwitchContext>& context,
                                          const PixelBufferRef& frame, const std::string& reason) {
    if (sceneSwitchGeneration_.load() != context->generation) return;
    if (context->done->exchange(true)) return;
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.1f", (now() - context->beginTime) * 1000);
    comp("[SceneSwitch] swap (" + reason + ") " + std::to_string(context->oldScene) + "→" +
         std::to_string(context->newScene) + " after " + elapsed + "ms");
    // The old client stops feeding; a client that stays on air keeps its hook.
    if (context->oldClient && context->oldClient != context->newClient) detachOnOwnQueue(context->oldClient);
    setSourceClient(context->newClient);
    activeSceneNumber_ = context->newScene;
    activeSceneNumberForGrade_ = context->newScene;
    invalidateVideoLegHistory();
    armCutKeyframe(now());
    {
        std::lock_guard guard(sourceClientLock_);
        pendingSceneSwitchClient_.reset();
    }
    cancelPendingSceneSwitchTimeout();
    if (frame) {
        lastDelayPulledFrame_.reset();
        lastDelayPulledSourceKey_.reset();
        {
            std::lock_guard guard(crossThreadRefLock_);
            latestVideoBuffer_ = frame;
        }
        lastSourceFrameTime_ = now();
        if (cutKeyframe_.isArmed()) cutKeyframe_.noteDelivered();
    } else {
        clearProgramFrame();
    }
}

// ---- Program audio tap ------------------------------------------------------------------

video::ProgramAudioTap VideoCompositor::programAudioTapHandler() {
    auto self = weak();
    return [self](const audio::PCMBuffer& buffer, video::MediaTime hostTime) {
        if (auto compositor = self.lock())
            if (auto encoder = compositor->h264Encoder()) encoder->feedAudio(buffer, hostTime);
        // The shorts and review recorders and the program monitor take the
        // program audio here once they exist.
    };
}

void VideoCompositor::installAudioTap(int attempt) {
    auto& center = environment_.center ? *environment_.center : platform::observe::NotificationCenter::defaultCenter();
    if (attempt >= kAudioTapAttempts) {
        comp("⚠️ Audio tap not installable after 30 s — silence fallback active. Plug in an audio device to add live "
             "audio mid-stream; the AudioMixerReady observer will pick it up automatically.",
             Log::Level::warning);
        audioTapFailed.set(true);
        center.post(kAudioTapFailed, nullptr,
                    {{"reason", std::string("No audio mixer available after 30 seconds. Stream is going out as "
                                            "silence. Plug in a mic / audio interface and the tap will install "
                                            "automatically — no need to restart the broadcast.")}});
        if (auto encoder = h264Encoder()) encoder->audioTapFallback();
        return;
    }
    auto mixer = environment_.audioMixer;
    if (!mixer || !mixer->isMixing()) {
        auto self = weak();
        DispatchQueue::main().asyncAfter(kAudioTapRetry, [self, attempt] {
            if (auto c = self.lock()) c->installAudioTap(attempt + 1);
        });
        return;
    }
    auto tap = programAudioTapHandler();
    mixer->setPendingStreamingTap(tap);
    if (mixer->hasMixerEngine()) mixer->installStreamingTap(tap);
    comp("Audio tap installed for recording (after " + std::to_string(attempt) + " retries)");
    audioTapFailed.set(false);
}

void VideoCompositor::audioMixerReady() {
    if (!isCompositing.get()) return;
    auto mixer = environment_.audioMixer;
    if (!mixer) return;
    if (mixer->hasMixerEngine() && mixer->streamingTapInstalled()) return;
    comp("Audio mixer ready, installing streaming tap");
    auto tap = programAudioTapHandler();
    mixer->setPendingStreamingTap(tap);
    if (mixer->hasMixerEngine()) mixer->installStreamingTap(tap);
}

void VideoCompositor::installAudioTapDirect() {
    auto mixer = environment_.audioMixer;
    if (!mixer || (mixer->hasMixerEngine() && mixer->streamingTapInstalled()) || !mixer->isMixing()) return;
    auto tap = programAudioTapHandler();
    mixer->setPendingStreamingTap(tap);
    if (mixer->hasMixerEngine()) mixer->installStreamingTap(tap);
    comp("Audio tap installed for headless compositing");
}

void VideoCompositor::removeAudioTap() {
    auto mixer = environment_.audioMixer;
    if (!mixer) return;
    mixer->setPendingStreamingTap(nullptr);
    if (mixer->hasMixerEngine()) mixer->removeStreamingTap();
}
