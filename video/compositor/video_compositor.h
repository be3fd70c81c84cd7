#pragma once
// The program compositor: the one object that turns the on-air scene into
// the program picture. Once per program frame period its output tick (on the
// serial queue "com.kbx.compositor.tcp") takes the newest frame of the
// program scene (a wired phone, a phone through the stream delay buffer, a
// USB scene camera, or black), puts the broadcast overlay on top and hands
// the frame to the program encoder, which serves MPEG-TS to the backend.
//
// Threads: the main thread owns starts, stops, scene switches, the overlay
// timer and the published properties; `tcpQueue` runs the output tick, the
// scene-switch completion, encoder teardown and frame ingest; `pipeQueue`
// only waits for a reader of the FIFO. Lock order: stateLock, then
// crossThreadRefLock inside it; poolLock and localIngestHopLock are leaves;
// programFormatLock is never held with another lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cameras/phone/controls/native_stream_client.h"
#include "cameras/phone/health/cut_keyframe_policy.h"
#include "platform/image/bgra_image.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/observe/published.h"
#include "video/codecs/mpegts/media_time.h"
#include "video/compositor/compositor_services.h"

class GameStateManager;
class MetalOverlayRenderer;
struct Seat;
namespace platform::dispatch {
class DispatchTimer;
}
namespace platform::observe {
class NotificationCenter;
}
namespace platform::surface {
class Surface;
class SurfacePool;
}  // namespace platform::surface
namespace video {
class BGRAToYUVConverter;
class FeedBlur;
class H264CompositorEncoder;
class MetalCompositor;
class ProgramEncodeWorker;
class SceneCutDissolve;
}

// Overlay images are premultiplied BGRA stills (the stand-in for CGImage).
using OverlayImageRef = std::shared_ptr<const platform::image::BgraImage>;
using PixelBufferRef = std::shared_ptr<platform::surface::Surface>;

class VideoCompositor : public std::enable_shared_from_this<VideoCompositor> {
public:
    enum class ProgramSwitchResult { switched, unchanged, onAir };

    // What the compositor is made with. The shared instance uses `standard()`
    // unless the application installs its own before first use.
    struct Environment {
        // Creation makes the FIFO and starts the encoder (the application
        // process; never in self-test runs).
        bool outputsAtCreation = false;
        // The FIFO a reader opens to say it consumes the program
        // (FC_PROGRAM_PIPE_PATH, else "/tmp/kbx_overlay_video").
        std::string pipePath;
        // Makes the program encoder for a format; the default is the real
        // encoder with the program server's settings from the environment.
        std::function<std::shared_ptr<video::H264CompositorEncoder>(int width, int height, int fps)> makeEncoder;
        // The broadcast overlay route: the native renderer unless this is off
        // or the renderer was disabled for the run.
        bool useNativeOverlayForBroadcast = true;
        std::function<std::shared_ptr<MetalOverlayRenderer>()> makeOverlayRenderer;
        // The repeating timers; off in tests that tick by hand.
        bool runTimers = true;
        // The audio manager and its mixer; none: the program carries the
        // encoder's silence until one is installed.
        std::shared_ptr<video::ProgramAudioMixer> audioMixer;
        // The transition video player; none: scene switches begin at once.
        std::shared_ptr<video::ProgramTransitionPlayer> transitionPlayer;
        // The GPU compositor (the process's shared one in the standard
        // environment); none, or a null answer: every frame is drawn on the CPU.
        std::function<video::MetalCompositor*()> gpuCompositor;
        // The notification centre of "AudioMixerReady" and "AudioTapFailed";
        // the default centre when null.
        platform::observe::NotificationCenter* center = nullptr;

        static Environment standard();
        static Environment application();
    };

    // The one compositor of the process, made on first use.
    static VideoCompositor& shared();
    // The same instance as an owning reference (for objects that hold it).
    static std::shared_ptr<VideoCompositor> sharedPointer();
    // Installs the environment of the shared compositor; only before first use.
    static bool installSharedEnvironment(Environment environment);

    static std::shared_ptr<VideoCompositor> create(Environment environment);
    ~VideoCompositor();
    VideoCompositor(const VideoCompositor&) = delete;
    VideoCompositor& operator=(const VideoCompositor&) = delete;

    // --- Published (main thread) ---
    platform::observe::Published<bool> isCompositing{false};
    platform::observe::Published<std::int64_t> connectedClients{0};
    platform::observe::Published<bool> audioTapFailed{false};
    platform::observe::Published<bool> isPlayingTransition{false};

    // --- Program format (any thread) ---
    struct Resolution {
        int width = 1920;
        int height = 1080;
        friend bool operator==(const Resolution&, const Resolution&) = default;
    };
    static Resolution resolveProgramResolution(bool log);
    static Resolution programResolution();
    static int resolveProgramFrameRate(int width, bool log);
    static int programFrameRate();
    static std::string configuredBroadcastResolution();
    // Written by the configuration store whenever it sets the broadcast resolution.
    static void setBroadcastResolutionSettingMirror(const std::string& value);
    // Set by the show simulator before it switches the program format.
        // The frame rate the machine sustains (override 30/60 wins).
        static void resetProgramFormatCacheForTesting();

    // The overlay state's fingerprint (changes exactly when the drawn overlay would).
    static std::string overlayFingerprint(const GameStateManager& game);
    static std::string seatFingerprint(const Seat& seat);
    // A full-screen screen image at program size: black, the image fitted and centred.
    static OverlayImageRef renderBroadcastScreenDirect(const OverlayImageRef& image);

    // --- Encoder lifecycle (main thread) ---
    void startEncoderIfNeeded();
    void ensureEncoder(bool audio);
    void reinitializeEncoderForNextBroadcast();
    void softRestartEncoder();
    void stopCompositingAndEncoder();
    void requestKeyframe();
    void setHEVCTrack(bool wanted, std::int64_t kbps);
    void setHDCopy(bool wanted, std::int64_t kbps);
    ProgramSwitchResult switchProgramFormat();
    // The overlay as a program-size frame; any thread.
    PixelBufferRef overlayFramePixelBuffer();
    std::shared_ptr<video::H264CompositorEncoder> h264Encoder() const;
    bool encoderStarted() const;

    // --- Starting and stopping (main thread) ---
    void startCompositing(const std::shared_ptr<NativeStreamClient>& client, int sceneNumber);
    void startCompositingHeadless();
    void stopCompositing();

    // --- Scene sources ---
    void switchToOverlayOnBlack(int sceneNumber);
    void switchToUSBSceneCamera(int sceneNumber, const std::string& cameraID);
    void ingestLocalSceneFrame(const PixelBufferRef& frame, const std::string& cameraID);
    void setActiveRemoteCameraID(std::optional<std::string> cameraID);  // overlay view model, main thread
    int activeSceneNumber() const { return activeSceneNumber_.load(); }
    std::string programSourceKey() const;

    // --- Scene switching (main thread) ---
    // Puts a scene with its own wired client on the program: after the
    // transition video, if one is chosen, the old picture stays until the new
    // client's first frame or a 1.5 s fallback.
    void switchScene(int sceneNumber, const std::shared_ptr<NativeStreamClient>& client);
    void beginSceneSwitch(int sceneNumber, const std::shared_ptr<NativeStreamClient>& client);
    // The program cut away from the scene on air (dissolve and telestrator).
    void noteSceneCut();
    std::int64_t sceneSwitchGeneration() const { return sceneSwitchGeneration_.load(); }
    // The client the program shows, if any.
    std::shared_ptr<NativeStreamClient> sourceClient() const;

    // --- Program audio tap (main thread) ---
    static constexpr const char* kAudioMixerReady = "AudioMixerReady";
    static constexpr const char* kAudioTapFailed = "AudioTapFailed";
    // Checks every 0.5 s, 60 times, for a mixer to tap; then falls back to silence.
    void installAudioTap(int attempt);
    // "AudioMixerReady" while compositing: taps a mixer that has no tap yet.
    void audioMixerReady();
    // The callback installed as the mixer's streaming tap (holds the compositor weakly).
    video::ProgramAudioTap programAudioTapHandler();

    // --- Ingest (tcpQueue) ---
    void processFrameAsync(const PixelBufferRef& frame, std::optional<double> captureTime, bool ingestAsLocal);

    // --- Overlay step (main thread) ---
    void scheduleBroadcastRenderer();
    void publishNativeOverlayAtomics();
    void renderOverlay();
    // Publishes an overlay image for the tick as the image route would (the
    // view-based overlay and the harnesses hand their image here).
    void publishOverlayImage(OverlayImageRef image);

    // --- Output tick (tcpQueue) ---
    void outputTick();
    // One tick on tcpQueue now, its encode included; answers
    // latestVideoBuffer afterwards.
    PixelBufferRef tickOnceForTest();
    // One tick as the output timer runs it: back once the frame is handed to
    // the encode thread, which may still be encoding it.
    void tickWithoutWaitingForEncodeForTest();
    // Returns once every frame handed to the encode thread is encoded.
    void drainEncodesForTest();
    void setLatestVideoBufferForTest(PixelBufferRef frame);

    // --- Buffers ---
    PixelBufferRef makePoolBuffer(int width, int height);
    PixelBufferRef blackBufferForShorts();
    PixelBufferRef pixelBufferFromOverlay(const OverlayImageRef& image);
    PixelBufferRef compositeOnCPU(const PixelBufferRef& source, const OverlayImageRef& overlay);
    void safetyNetEncode(bool encodedThisTick, const PixelBufferRef& lastGood,
                         const std::shared_ptr<video::H264CompositorEncoder>& encoder, video::MediaTime pts);
    bool isEncoderClientConnected() const;
    static OverlayImageRef blendOverlays(const OverlayImageRef& from, const OverlayImageRef& to, double progress);
    static OverlayImageRef imageFromPixelBuffer(const PixelBufferRef& buffer);
    // The native overlay renderer's newest surface and its image become the
    // overlay the tick composites (and, when asked, the screen flags clear);
    // nothing while the renderer has no surface yet.
    void adoptNativeOverlaySurface(bool clearScreenFlags, const std::string& route);

    // --- FIFO ---
    void setupVideoPipe();
    bool isPipeOpen() const;
    const std::string& pipePath() const { return environment_.pipePath; }

    // --- Read-outs for tests and diagnostics ---
    struct TickStats {
        std::int64_t ticks = 0;
        std::int64_t encodedFrames = 0;
        std::int64_t missedTickEstimate = 0;
        std::int64_t staleDrops = 0;
        std::int64_t safetyNetEncodes = 0;
        std::int64_t cpuComposites = 0;
        double tickWindowStart = 0;
    };
    TickStats tickStats() const;
    PixelBufferRef latestVideoBuffer() const;
    PixelBufferRef lastEncodedBroadcastBuffer() const;
    // The broadcast overlay's front object, or none; any thread (the
    // preview broadcaster reads it on its clock thread).
    std::shared_ptr<MetalOverlayRenderer> metalOverlayRenderer() const;
    platform::dispatch::DispatchQueue tcpQueue() const { return tcpQueue_; }
    std::int64_t localIngestHopDropCount() const;
    // Which consumers the output gate saw at the last tick.
    bool lastTickPassedOutputGate() const { return lastTickPassedGate_.load(); }
    // The frame hook for tests that pass frames without a consumer: the
    // output gate also opens when this is set.
    void setOutputConsumerForTesting(bool present) { testConsumer_.store(present); }
    // Every frame handed to the encoder (tests observe the encode path).
    void setEncodeObserverForTesting(std::function<void(const PixelBufferRef&, video::MediaTime)> observer);
    // Every frame as the encoder receives it (a GPU composite's NV12
    // picture), on the encode thread, in order; set before ticks run.
    void setEncoderFrameObserverForTesting(std::function<void(const PixelBufferRef&, video::MediaTime)> observer);

    // Screen flags written by the overlay step and read by the tick.
    struct ScreenFlags {
        bool introActive = false;
        bool startingSoonActive = false;
        bool outroActive = false;
        bool endingSoonActive = false;
    };
    ScreenFlags screenFlags() const;

    // Notification names.
    static constexpr const char* kProgramFormatChanged = "Feltcast.ProgramFormatChanged";
    static constexpr const char* kAutoStartCompositor = "AutoStartCompositor";

    // --- The backend's stream wishes, as the game state dispatcher reads them back ---
    struct Wants {
        bool hdCopy = false;
        std::optional<std::int64_t> hdBitsPerSecond;
        bool hevcTrack = false;
        std::optional<std::int64_t> hevcBitsPerSecond;
        bool forceKeyframeNext = false;
    };
    Wants wants() const;
    // Whether an encoder runs for callers that have none of their own (the
    // dispatcher's tests); the compositor's own encoder counts as running.
    void setEncoderRunning(bool running);

private:
    void stopEncoderAfterQueuedFrames();
    explicit VideoCompositor(Environment environment);
    void finishCreation();
    std::weak_ptr<VideoCompositor> weak() { return weak_from_this(); }
    static double now();

    // Tick halves.
    void pacingGuard(double now);
    void detectRemoteSwap(double now);
    void remotePull(double now);
    void localPull(double now);
    void stalenessCheck(double now);
    bool outputConsumed();
    void diagnosticLine(double now);
    void produceProgramFrame();
    void armCutKeyframe(double now);
    struct SceneSwitchContext;
    void completeSceneSwitch(const std::shared_ptr<SceneSwitchContext>& context, const PixelBufferRef& frame,
                             const std::string& reason);
    void pendingClientFrameHandler(const std::shared_ptr<SceneSwitchContext>& context,
                                   const std::weak_ptr<NativeStreamClient>& client, const PixelBufferRef& frame);
    void cancelPendingSceneSwitchTimeout();
    void setSourceClient(const std::shared_ptr<NativeStreamClient>& client);
    void invalidateVideoLegHistory();
    video::MetalCompositor* gpu() const;
    void installAudioTapDirect();
    void removeAudioTap();
    PixelBufferRef composeLive(const PixelBufferRef& frame, const OverlayImageRef& overlay);
    void encodeOne(const PixelBufferRef& frame, video::MediaTime pts, bool& encodedThisTick);
    // Hands a frame to the encode thread, behind the frames before it.
    void submitEncode(const std::shared_ptr<video::H264CompositorEncoder>& encoder, const PixelBufferRef& frame,
                      video::MediaTime pts);
    void markFeeding();
    void setEncoderForceKeyframe();
    void feedShortsRecorder(const PixelBufferRef& frame);

    // Creation helpers.
    void waitForPipeReader();
    void pipeReaderConnected();
    void createBufferPool(int width, int height);
    void rebuildAfterTeardown(bool audio);
    bool nativeOverlayActive() const;
    void startTimers(bool headless);
    void clearProgramFrame();

    const Environment environment_;
    platform::dispatch::DispatchQueue tcpQueue_;
    platform::dispatch::DispatchQueue pipeQueue_;

    // Main thread.
    std::weak_ptr<GameStateManager> gameState_;
    std::unique_ptr<platform::dispatch::DispatchTimer> overlayRenderTimer_;
    mutable std::mutex sourceClientLock_;  // guards the three scene-switch fields below (a leaf)
    std::weak_ptr<NativeStreamClient> sourceClient_;
    std::weak_ptr<NativeStreamClient> pendingSceneSwitchClient_;
    std::shared_ptr<std::atomic<bool>> pendingSceneSwitchTimeoutWork_;  // set: the timeout is cancelled
    std::shared_ptr<video::H264CompositorEncoder> h264Encoder_;  // main thread writes; tcpQueue clears
    mutable std::mutex encoderRefLock_;                           // guards h264Encoder_ for cross-thread reads
    bool encoderStarted_ = false;
    std::shared_ptr<MetalOverlayRenderer> metalOverlayRenderer_;  // assigned under crossThreadRefLock_
    std::shared_ptr<MetalOverlayRenderer> pacedOverlayRenderer_;
    OverlayImageRef cachedOverlayImage_;
    std::string lastOverlayFingerprint_;
    bool isRenderingOverlay_ = false;
    std::atomic<int> activeSceneNumber_{0};
    std::atomic<int> activeSceneNumberForGrade_{0};
    std::atomic<std::int64_t> sceneSwitchGeneration_{0};
    bool legacyEncoderRunning_ = false;
    bool legacyKeyframeRequested_ = false;
    std::optional<double> introStartTime_;
    std::int64_t cachedStartingSoonGeneration_ = 0;
    std::int64_t cachedEndingSoonGeneration_ = 0;

    // Both outputs' shared state.
    mutable std::mutex stateLock_;  // screen flags, overlay crossfade, screen buffers, FIFO state, overlay surface
    ScreenFlags flags_;
    OverlayImageRef previousOverlayImageAtomic_;
    double transitionStartTimeAtomic_ = 0;
    PixelBufferRef cachedStartingSoonBuffer_;
    PixelBufferRef cachedEndingSoonBuffer_;
    PixelBufferRef metalOverlayBufferAtomic_;
    int pipeFd_ = -1;
    bool isPipeOpenAtomic_ = false;

    mutable std::mutex crossThreadRefLock_;  // the three references below, the remote camera id, the overlay renderer
    OverlayImageRef cachedOverlayImageAtomic_;
    PixelBufferRef lastEncodedBroadcastBuffer_;
    PixelBufferRef latestVideoBuffer_;
    std::optional<std::string> activeRemoteCameraID_;
    std::optional<std::string> activeLocalSceneCamID_;

    // tcpQueue only.
    std::unique_ptr<platform::dispatch::DispatchTimer> outputSourceTimer_;  // created on main, cancelled on tcpQueue
    double lastSourceFrameTime_ = 0;
    PixelBufferRef lastDelayPulledFrame_;
    std::optional<std::string> lastDelayPulledSourceKey_;
    std::optional<std::string> lastRemoteCameraID_;
    double lastRemoteSwapAt_ = 0;
    bool remoteDeliveredSinceSwap_ = true;
    bool pendingKeyframeOnNextNewSceneFrame_ = false;
    CutKeyframePolicy cutKeyframe_;
    std::shared_ptr<video::SceneCutDissolve> sceneCutDissolve_;  // made at creation
    std::unique_ptr<video::FeedBlur> feedBlur_;
    bool firstIOSurfaceLogged_ = false, cgImageFallbackWarned_ = false;
    PixelBufferRef lastIntroFrameBuffer_, lastOutroFrameBuffer_, lastTransitionFrameBuffer_;
    PixelBufferRef previousTickVideoBuffer_;
    double lastOutputTickAt_ = 0;
    std::int64_t diagGenlockPullOK_ = 0, diagGenlockHeld_ = 0, diagGenlockPrime_ = 0;
    std::int64_t metalCompositeSamples_ = 0, metalCompositeMetalCount_ = 0, metalCompositeFailCount_ = 0;
    double metalCompositeTimeAccum_ = 0, metalCompositeDiagTime_ = 0;
    std::int64_t safetyNetEncodeCount_ = 0;
    std::uint64_t shortsTickCounter_ = 0;
    std::int64_t diagTickCount_ = 0;
    double lastDiagLineAt_ = 0;
    std::int64_t startingSoonEncodedCount_ = 0, startingSoonSkippedCount_ = 0, notStartingSoonCount_ = 0;
    std::int64_t ioSurfaceEncodedCount_ = 0, ioSurfaceCompositedCount_ = 0, ioSurfaceMissingCount_ = 0;
    std::int64_t broadcastPullCount_ = 0;
    bool firstBroadcastPullLogged_ = false;
    std::atomic<bool> lastTickPassedGate_{false};
    std::atomic<bool> testConsumer_{false};
    std::function<void(const PixelBufferRef&, video::MediaTime)> encodeObserver_;  // set before ticks run
    std::function<void(const PixelBufferRef&, video::MediaTime)> encoderFrameObserver_;  // set before ticks run

    mutable std::mutex tickStatsLock_;  // guards tickStats_
    TickStats tickStats_;

    // Buffers.
    mutable std::mutex poolLock_;  // guards the pool and its size
    std::shared_ptr<platform::surface::SurfacePool> compositeBufferPool_;
    int poolWidth_ = 0, poolHeight_ = 0;
    PixelBufferRef cachedBlackBufferForShorts_;  // tcpQueue

    // Ingest.
    mutable std::mutex localIngestHopLock_;  // guards the two counters
    int pendingLocalIngestHops_ = 0;
    std::int64_t localIngestHopDropCount_ = 0;

    std::vector<std::shared_ptr<void>> observers_;

    // Encodes the tick's frames while the next tick composes; stopped first
    // in the destructor.
    std::unique_ptr<video::ProgramEncodeWorker> encodeWorker_;
    // The tick's BGRA frames as the encoder's NV12 (tick thread only).
    std::unique_ptr<video::BGRAToYUVConverter> encoderInput_;
};
