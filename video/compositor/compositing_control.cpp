// Starting and stopping compositing, the scene-source switches, local frame
// ingest and the overlay step that publishes the newest overlay for the tick.
#include <atomic>
#include <cmath>

#include "core/game/game_state_manager.h"
#include "core/services/log.h"
#include "overlay/engine/graphic_style_manager.h"
#include "overlay/engine/metal_overlay_renderer.h"
#include "platform/dispatch/dispatch_timer.h"
#include "platform/surface/surface.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/compositor/broadcast_delay_buffer.h"
#include "video/compositor/video_compositor.h"
#include "video/compositor/video_pipeline_log.h"

using platform::dispatch::DispatchQueue;
using platform::dispatch::DispatchTimer;

namespace {

void comp(const std::string& message, Log::Level level = Log::Level::info) {
    Log::write(Log::video, " COMP  │ " + message, level);
}

bool envIsOne(const char* name) {
    const char* value = std::getenv(name);
    return value && std::string(value) == "1";
}

bool phoneBlackoutProtection() {
    static const bool on = !envIsOne("FC_PHONE_BLACKOUT_OFF");
    return on;
}

bool lanLocalPathEnabled() {
    static const bool on = envIsOne("FC_LAN_LOCAL_PATH");
    return on;
}

bool cutKeyframeOldBehaviour() {
    static const bool on = envIsOne("FC_CUT_KEYFRAME_OLD");
    return on;
}

platform::dispatch::Duration framePeriod() {
    return std::chrono::duration_cast<platform::dispatch::Duration>(
        std::chrono::duration<double>(1.0 / VideoCompositor::programFrameRate()));
}

// One overlay-ready line per process, whichever route is ready first.
bool firstOverlayReady() {
    static std::atomic<bool> logged{false};
    return !logged.exchange(true);
}

std::string sizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The parser hook is cleared on the client's own queue, in order with its data.
void detachClient(const std::shared_ptr<NativeStreamClient>& client) {
    if (!client) return;
    client->receiveQueue.async([client] { client->setFrameHook(nullptr); });
}

}  // namespace

bool VideoCompositor::nativeOverlayActive() const {
    return environment_.useNativeOverlayForBroadcast && environment_.makeOverlayRenderer &&
           !GraphicStyleManager::shared().nativeOverlaySessionDisabled.load();
}

void VideoCompositor::startTimers(bool headless) {
    const bool native = nativeOverlayActive();
    if (!environment_.runTimers) return;
    auto self = weak();
    overlayRenderTimer_ = std::make_unique<DispatchTimer>(DispatchQueue::main(), [self, native] {
        auto compositor = self.lock();
        if (!compositor) return;
        if (native) {
            DispatchQueue::main().async([self] {
                if (auto c = self.lock()) c->publishNativeOverlayAtomics();
            });
        } else {
            compositor->renderOverlay();
        }
    });
    overlayRenderTimer_->schedule(framePeriod(), framePeriod());
    if (native)
        comp(headless ? "overlayRenderTimer slim mode (headless) — Native/Metal active; publishNativeOverlayAtomics + "
                        "ShortsRecorder.updateOverlay()"
                      : "overlayRenderTimer slim mode — Native/Metal active; publishNativeOverlayAtomics + "
                        "ShortsRecorder.updateOverlay()");
}

void VideoCompositor::startCompositing(const std::shared_ptr<NativeStreamClient>& client, int sceneNumber) {
    comp("→ startCompositing called (sceneNumber=" + std::to_string(sceneNumber) +
         ", wasCompositing=" + (isCompositing.get() ? "true" : "false") + ")");
    if (isCompositing.get()) stopCompositing();
    setSourceClient(client);
    activeSceneNumber_ = sceneNumber;
    activeSceneNumberForGrade_ = sceneNumber;
    invalidateVideoLegHistory();
    gameState_ = GameStateManager::current();
    const bool native = nativeOverlayActive();
    comp(std::string("startCompositing overlay-path decision: nativeActive=") + (native ? "true" : "false") + " → " +
         (native ? "Native (Metal/IOSurface)" : "ImageRenderer"));
    if (native) scheduleBroadcastRenderer();
    startTimers(false);
    if (client) {
        std::weak_ptr<VideoCompositor> self = weak();
        std::weak_ptr<NativeStreamClient> weakClient = client;
        client->setFrameHook([self, weakClient](const PixelBufferRef& frame) {
            auto compositor = self.lock();
            if (!compositor) return;
            std::optional<double> captureTime;
            if (auto c = weakClient.lock()) captureTime = c->popOldestCaptureTime();
            compositor->tcpQueue_.async([self, frame, captureTime] {
                if (auto c = self.lock()) c->processFrameAsync(frame, captureTime, true);
            });
        });
    }
    ensureEncoder(true);
    audioTapFailed.set(false);
    // Until real audio flows, the encoder's silence keeps the AAC track alive.
    {
        auto self = weak();
        DispatchQueue::main().async([self] {
            if (auto c = self.lock()) c->installAudioTap(0);
        });
        DispatchQueue::main().asyncAfter(std::chrono::seconds(10), [self] {
            auto compositor = self.lock();
            if (!compositor || !compositor->isCompositing.get()) return;
            if (auto encoder = compositor->h264Encoder()) encoder->audioTapFallback();
        });
    }
    if (environment_.runTimers) {
        auto self = weak();
        outputSourceTimer_ = std::make_unique<DispatchTimer>(tcpQueue_, [self] {
            if (auto c = self.lock()) c->outputTick();
        });
        outputSourceTimer_->schedule(platform::dispatch::Duration::zero(), framePeriod());
    }
    isCompositing.set(true);
    renderOverlay();
    comp("Scene " + std::to_string(sceneNumber) + " started, 1920x1080 @ 30fps");
}

void VideoCompositor::startCompositingHeadless() {
    comp(std::string("→ startCompositingHeadless called (wasCompositing=") + (isCompositing.get() ? "true" : "false") +
         ")");
    if (isCompositing.get()) return;
    comp("Starting headless compositing (no camera) for overlay-only output");
    setSourceClient(nullptr);
    activeSceneNumber_ = 0;
    activeSceneNumberForGrade_ = 0;
    gameState_ = GameStateManager::current();
    const bool native = nativeOverlayActive();
    comp(std::string("startCompositingHeadless overlay-path decision: nativeActive=") + (native ? "true" : "false") +
         " → " + (native ? "Native (Metal/IOSurface)" : "ImageRenderer"));
    if (native) scheduleBroadcastRenderer();
    startTimers(true);
    ensureEncoder(false);
    if (environment_.runTimers) {
        auto self = weak();
        outputSourceTimer_ = std::make_unique<DispatchTimer>(tcpQueue_, [self] {
            if (auto c = self.lock()) c->outputTick();
        });
        outputSourceTimer_->schedule(platform::dispatch::Duration::zero(), framePeriod());
    }
    isCompositing.set(true);
    installAudioTapDirect();
    renderOverlay();
    comp("Headless compositing started, 1920x1080 @ 30fps (overlay-only)");
}

void VideoCompositor::stopCompositing() {
    detachClient(sourceClient());
    setSourceClient(nullptr);
    // The timer is cancelled on tcpQueue after the frame references are
    // cleared there, so no tick ever sees a half-stopped compositor.
    std::shared_ptr<DispatchTimer> timer(std::move(outputSourceTimer_));
    auto self = weak();
    tcpQueue_.async([self, timer] {
        if (timer) timer->cancel();
        auto compositor = self.lock();
        if (!compositor) return;
        {
            std::lock_guard guard(compositor->crossThreadRefLock_);
            compositor->latestVideoBuffer_.reset();
        }
        compositor->lastDelayPulledFrame_.reset();
        compositor->lastDelayPulledSourceKey_.reset();
    });
    DispatchQueue::main().async([self] {
        auto compositor = self.lock();
        if (!compositor) return;
        if (auto encoder = compositor->h264Encoder()) encoder->sceneDidSwitch();
        compositor->removeAudioTap();
    });
    if (overlayRenderTimer_) overlayRenderTimer_->cancel();
    overlayRenderTimer_.reset();
    pacedOverlayRenderer_.reset();
    if (metalOverlayRenderer_) metalOverlayRenderer_->stop();
    {
        std::lock_guard refs(crossThreadRefLock_);
        metalOverlayRenderer_.reset();
    }
    isCompositing.set(false);
    activeSceneNumber_ = 0;
    activeSceneNumberForGrade_ = 0;
    cachedOverlayImage_.reset();
    std::lock_guard state(stateLock_);
    {
        std::lock_guard refs(crossThreadRefLock_);
        cachedOverlayImageAtomic_.reset();
        lastEncodedBroadcastBuffer_.reset();
    }
    metalOverlayBufferAtomic_.reset();
    cachedStartingSoonBuffer_.reset();
    cachedEndingSoonBuffer_.reset();
    // The intro and outro held frames live on tcpQueue; cleared there.
    tcpQueue_.async([self] {
        if (auto c = self.lock()) {
            c->lastIntroFrameBuffer_.reset();
            c->lastOutroFrameBuffer_.reset();
        }
    });
}

// ---- Scene sources ------------------------------------------------------------------

void VideoCompositor::armCutKeyframe(double t) {
    if (cutKeyframeOldBehaviour()) {
        pendingKeyframeOnNextNewSceneFrame_ = true;
    } else {
        cutKeyframe_.arm(t);
    }
}

void VideoCompositor::clearProgramFrame() {
    std::optional<std::string> remote;
    {
        std::lock_guard guard(crossThreadRefLock_);
        remote = activeRemoteCameraID_;
    }
    // A protected phone keeps its last frame across the cut.
    if (phoneBlackoutProtection() && remote && !lanLocalPathEnabled()) return;
    lastDelayPulledFrame_.reset();
    lastDelayPulledSourceKey_.reset();
    {
        std::lock_guard guard(crossThreadRefLock_);
        latestVideoBuffer_.reset();
    }
    lastSourceFrameTime_ = 0;
}

void VideoCompositor::switchToOverlayOnBlack(int sceneNumber) {
    if (sceneNumber == activeSceneNumber_.load()) return;
    {
        std::lock_guard guard(crossThreadRefLock_);
        activeLocalSceneCamID_.reset();
    }
    detachClient(sourceClient());
    sceneSwitchGeneration_ += 1;
    setSourceClient(nullptr);
    activeSceneNumber_ = sceneNumber;
    activeSceneNumberForGrade_ = sceneNumber;
    invalidateVideoLegHistory();
    auto self = weak();
    tcpQueue_.async([self] {
        auto c = self.lock();
        if (!c) return;
        {
            std::lock_guard guard(c->crossThreadRefLock_);
            c->latestVideoBuffer_.reset();
        }
        c->lastDelayPulledFrame_.reset();
        c->lastDelayPulledSourceKey_.reset();
        c->lastSourceFrameTime_ = 0;
        c->armCutKeyframe(now());
    });
    comp("Scene " + std::to_string(sceneNumber) +
         " has seats but no camera — switched broadcast to overlay-on-black");
}

void VideoCompositor::switchToUSBSceneCamera(int sceneNumber, const std::string& cameraID) {
    if (sceneNumber != activeSceneNumber_.load()) detachClient(sourceClient());
    sceneSwitchGeneration_ += 1;
    setSourceClient(nullptr);
    activeSceneNumber_ = sceneNumber;
    activeSceneNumberForGrade_ = sceneNumber;
    {
        std::lock_guard guard(crossThreadRefLock_);
        activeLocalSceneCamID_ = cameraID;
    }
    invalidateVideoLegHistory();
    auto self = weak();
    tcpQueue_.async([self] {
        auto c = self.lock();
        if (!c) return;
        bool held;
        {
            std::lock_guard guard(c->crossThreadRefLock_);
            if (!phoneBlackoutProtection()) c->latestVideoBuffer_.reset();
            held = c->latestVideoBuffer_ != nullptr;
        }
        c->lastSourceFrameTime_ = held ? now() : 0;
        c->lastDelayPulledFrame_.reset();
        c->lastDelayPulledSourceKey_.reset();
        c->armCutKeyframe(now());
    });
    comp("Scene " + std::to_string(sceneNumber) + " switched to USB scene camera " + cameraID);
}

void VideoCompositor::ingestLocalSceneFrame(const PixelBufferRef& frame, const std::string& cameraID) {
    if (!frame) return;
    if (phoneBlackoutProtection()) BroadcastDelayBuffer::shared().ingestVideo("usbscene_" + cameraID, frame, now(), now());
    {
        std::lock_guard guard(crossThreadRefLock_);
        if (!activeLocalSceneCamID_ || *activeLocalSceneCamID_ != cameraID) return;
    }
    auto self = weak();
    tcpQueue_.async([self, frame, cameraID] {
        auto c = self.lock();
        if (!c) return;
        {
            std::lock_guard guard(c->crossThreadRefLock_);
            if (!c->activeLocalSceneCamID_ || *c->activeLocalSceneCamID_ != cameraID) return;
        }
        c->processFrameAsync(frame, std::nullopt, !phoneBlackoutProtection());
    });
}

void VideoCompositor::setActiveRemoteCameraID(std::optional<std::string> cameraID) {
    std::lock_guard guard(crossThreadRefLock_);
    activeRemoteCameraID_ = std::move(cameraID);
}

std::string VideoCompositor::programSourceKey() const {
    std::lock_guard guard(crossThreadRefLock_);
    if (phoneBlackoutProtection() && activeLocalSceneCamID_) return "usbscene_" + *activeLocalSceneCamID_;
    return "local_usb";
}

// ---- Ingest (tcpQueue) ----------------------------------------------------------------

void VideoCompositor::processFrameAsync(const PixelBufferRef& frame, std::optional<double> captureTime,
                                        bool ingestAsLocal) {
    std::optional<std::string> remote;
    {
        std::lock_guard guard(crossThreadRefLock_);
        remote = activeRemoteCameraID_;
    }
    if (!lanLocalPathEnabled() && remote) return;
    {
        std::lock_guard guard(crossThreadRefLock_);
        latestVideoBuffer_ = frame;
    }
    const double admitted = now();
    lastSourceFrameTime_ = admitted;
    if (video::shouldLogThrottled("comp_in", 3))
        comp("[DIAG/comp-in] processFrameAsync fed buffer (activeRemote=" + remote.value_or("nil") + ")");
    if (ingestAsLocal) {
        bool admit;
        std::int64_t drops;
        {
            std::lock_guard guard(localIngestHopLock_);
            admit = pendingLocalIngestHops_ < 8;
            if (admit) {
                pendingLocalIngestHops_ += 1;
            } else {
                localIngestHopDropCount_ += 1;
            }
            drops = localIngestHopDropCount_;
        }
        if (admit) {
            auto self = shared_from_this();
            const double capture = captureTime.value_or(admitted);
            DispatchQueue::main().async([self, frame, capture] {
                auto& buffer = BroadcastDelayBuffer::shared();
                buffer.reportSourceLatency("local_usb", 0);
                buffer.ingestVideo("local_usb", frame, capture, now());
                std::lock_guard guard(self->localIngestHopLock_);
                self->pendingLocalIngestHops_ -= 1;
            });
        } else if ((drops == 1 || drops % 300 == 0) && video::shouldLogThrottled("comp_in_hop_drop", 5)) {
            comp("[DIAG/comp-in] main-actor ingest backlog at cap (8) — skipped delay-buffer ingest (total skipped " +
                 std::to_string(drops) + ")");
        }
    }
    if (pendingKeyframeOnNextNewSceneFrame_) {
        pendingKeyframeOnNextNewSceneFrame_ = false;
        setEncoderForceKeyframe();
    }
    static std::once_flag firstFrame;
    std::call_once(firstFrame, [] { video::pipelineSystemLogDefault(" First video frame received"); });
}

// ---- Overlay step (main thread) -------------------------------------------------------

void VideoCompositor::scheduleBroadcastRenderer() {
    if (metalOverlayRenderer_ || !environment_.makeOverlayRenderer) return;
    auto renderer = environment_.makeOverlayRenderer();
    if (!renderer) return;
    {
        std::lock_guard refs(crossThreadRefLock_);
        metalOverlayRenderer_ = renderer;
    }
    pacedOverlayRenderer_ = renderer;
    std::weak_ptr<MetalOverlayRenderer> weakRenderer = renderer;
    DispatchQueue::main().async([weakRenderer] {
        if (auto r = weakRenderer.lock()) r->start();
    });
    comp("[MetalOverlay] Broadcast renderer scheduled — native Metal/IOSurface (zero main-thread cost)");
}

void VideoCompositor::publishNativeOverlayAtomics() {
    if (!isCompositing.get()) return;
    auto game = GameStateManager::current();
    if (!game) game = gameState_.lock();
    const bool rendererAbsent = metalOverlayRenderer_ == nullptr;
    bool showStartingSoon = false, showEndingSoon = false, intro = false, outro = false;
    if (game) {
        showStartingSoon = game->showStartingSoon.get();
        showEndingSoon = game->showEndingSoon.get();
        intro = game->isPlayingIntro.get();
        outro = game->isPlayingOutro.get();
    }
    {
        std::lock_guard guard(stateLock_);
        flags_.startingSoonActive = showStartingSoon && !intro && rendererAbsent;
        flags_.endingSoonActive = showEndingSoon && !outro;
        flags_.introActive = intro;
        flags_.outroActive = outro;
    }
    if (rendererAbsent && showStartingSoon) return;
    if (showEndingSoon || intro || outro) return;
    if (!nativeOverlayActive() || !metalOverlayRenderer_ || !metalOverlayRenderer_->nativeHost) return;
    adoptNativeOverlaySurface(false, "slim publisher");
}

void VideoCompositor::adoptNativeOverlaySurface(bool clearScreenFlags, const std::string& route) {
    auto surface = metalOverlayRenderer_->latestIOSurface();
    if (!surface) return;
    auto image = imageFromPixelBuffer(surface);
    {
        std::lock_guard guard(stateLock_);
        metalOverlayBufferAtomic_ = surface;
        if (image) {
            cachedOverlayImage_ = image;
            std::lock_guard refs(crossThreadRefLock_);
            cachedOverlayImageAtomic_ = image;
        }
        if (clearScreenFlags) flags_ = ScreenFlags{};
    }
    if (firstOverlayReady())
        video::pipelineSystemLogDefault(" Metal overlay ready: " + sizeText(surface->width(), surface->height()) +
                                        " [" + route + "]");
}

void VideoCompositor::renderOverlay() {
    if (!isCompositing.get() || isRenderingOverlay_) return;
    isRenderingOverlay_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{isRenderingOverlay_};
    auto game = GameStateManager::current();
    if (!game) game = gameState_.lock();
    if (!game) return;
    const bool intro = game->isPlayingIntro.get();
    const bool outro = game->isPlayingOutro.get();
    const bool startingSoon = game->showStartingSoon.get();
    const bool endingSoon = game->showEndingSoon.get();
    if (metalOverlayRenderer_ && startingSoon && !intro) {
        publishNativeOverlayAtomics();
        return;
    }
    {
        std::lock_guard guard(stateLock_);
        flags_.startingSoonActive = startingSoon && !intro;
        flags_.endingSoonActive = endingSoon && !outro;
        flags_.introActive = intro;
        flags_.outroActive = outro;
    }
    if (!intro && !outro && !startingSoon && !endingSoon) {
        const std::string fingerprint = overlayFingerprint(*game);
        if (fingerprint == lastOverlayFingerprint_ && !nativeOverlayActive()) return;
        if (fingerprint != lastOverlayFingerprint_ && cachedOverlayImage_) {
            std::lock_guard guard(stateLock_);
            previousOverlayImageAtomic_ = cachedOverlayImage_;
            transitionStartTimeAtomic_ = now();
        }
        lastOverlayFingerprint_ = fingerprint;
    }
    auto screen = [&](const std::shared_ptr<const platform::image::BgraImage>& source, bool starting) {
        auto image = renderBroadcastScreenDirect(source);
        if (!image) return;
        cachedOverlayImage_ = image;
        auto frame = pixelBufferFromOverlay(image);
        std::lock_guard guard(stateLock_);
        if (starting) {
            cachedStartingSoonGeneration_ += 1;
            if (frame) cachedStartingSoonBuffer_ = frame;
        } else {
            cachedEndingSoonGeneration_ += 1;
            if (frame) cachedEndingSoonBuffer_ = frame;
        }
        {
            std::lock_guard refs(crossThreadRefLock_);
            cachedOverlayImageAtomic_ = image;
        }
        flags_ = ScreenFlags{false, starting, false, !starting};
        if (starting && firstOverlayReady())
            video::pipelineSystemLogDefault(" Starting Soon overlay ready: " + sizeText(image->width, image->height));
    };
    if (startingSoon && !intro) {
        screen(game->startingSoonImage.get(), true);
    } else if (intro) {
        if (!introStartTime_) {
            introStartTime_ = now();
            comp("Intro playing (drawn by the view layer)");
        }
        {
            std::lock_guard guard(stateLock_);
            const bool was = flags_.introActive;
            flags_.introActive = true;
            if (!was) flags_.startingSoonActive = false;
        }
        const double timeout = 300;  // the intro player's duration arrives with the program media
        if (now() - *introStartTime_ >= timeout) {
            game->isPlayingIntro.set(false);
            game->introCompleted.set(true);
            introStartTime_.reset();
            {
                std::lock_guard guard(stateLock_);
                flags_.introActive = false;
                flags_.startingSoonActive = false;
            }
            game->introAudioStillPlaying.set(false);
            char text[96];
            std::snprintf(text, sizeof text, "Intro safety timeout (%.1fs) — forcing transition to live", timeout);
            comp(text, Log::Level::warning);
        }
    } else if (outro) {
        std::lock_guard guard(stateLock_);
        flags_ = ScreenFlags{false, false, true, false};
    } else if (endingSoon) {
        screen(game->endingSoonImage.get(), false);
    } else {
        introStartTime_.reset();
        if (nativeOverlayActive() && metalOverlayRenderer_ && metalOverlayRenderer_->nativeHost)
            adoptNativeOverlaySurface(true, "phase 2 premium view host");
        // The image route draws the frozen view-based overlay, which hands
        // its picture in through publishOverlayImage.
    }
}

void VideoCompositor::publishOverlayImage(OverlayImageRef image) {
    if (!image) return;
    if (firstOverlayReady()) video::pipelineSystemLogDefault(" Overlay ready: " + sizeText(image->width, image->height));
    std::lock_guard guard(stateLock_);
    if (cachedOverlayImage_ && cachedOverlayImage_ != image) {
        previousOverlayImageAtomic_ = cachedOverlayImage_;
        transitionStartTimeAtomic_ = now();
    }
    cachedOverlayImage_ = image;
    std::lock_guard refs(crossThreadRefLock_);
    cachedOverlayImageAtomic_ = std::move(image);
}
