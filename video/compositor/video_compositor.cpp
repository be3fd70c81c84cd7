// The compositor's creation, its shared instance and the encoder lifecycle:
// one program encoder at a time, created and started on the main thread,
// torn down on tcpQueue after every tick already queued there.
#include "video/compositor/video_compositor.h"

#include <cstdlib>

#include "core/services/log.h"
#include "core/services/self_test_run.h"
#include "overlay/engine/metal_overlay_renderer.h"
#include "platform/dispatch/dispatch_timer.h"
#include "platform/observe/notification_center.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/compositor/broadcast_session.h"
#include "video/compositor/delay_pixel_converters.h"
#include "video/compositor/feed_blur.h"
#include "video/compositor/metal_compositor.h"
#include "video/compositor/program_encode_worker.h"
#include "video/compositor/scene_cut_dissolve.h"
#include "video/compositor/video_pipeline_log.h"
#include "video/recording/main_recorder.h"

using platform::dispatch::DispatchQueue;

void storeProgramFormatAfterSwitch(VideoCompositor::Resolution resolution);

namespace {

std::mutex sharedEnvironmentLock;  // guards the two values below
std::optional<VideoCompositor::Environment> sharedEnvironment;
bool sharedMade = false;

// The program frame's colour conversion: about 2 ms a 1080p frame on these,
// while the encode thread runs x264's slices.
constexpr int kEncoderInputThreads = 6;

// The keyframe request of the program encoder, where the encoder offers one.
template <class Encoder>
void forceKeyframeOn(Encoder& encoder) {
    if constexpr (requires { encoder.requestKeyframe(); }) encoder.requestKeyframe();
}

}  // namespace

VideoCompositor::Environment VideoCompositor::Environment::standard() {
    Environment env;
    const char* path = std::getenv("FC_PROGRAM_PIPE_PATH");
    env.pipePath = (path && *path == '/') ? path : "/tmp/kbx_overlay_video";
    env.makeEncoder = [](int width, int height, int fps) {
        video::H264CompositorEncoder::Options options;
        options.width = width;
        options.height = height;
        options.fps = fps;
        options.server = video::ProgramServerSettings::fromEnvironment();
        options.overlayOnlyFrame = [] { return VideoCompositor::shared().overlayFramePixelBuffer(); };
        return std::make_shared<video::H264CompositorEncoder>(options);
    };
    env.gpuCompositor = [] { return video::MetalCompositor::shared(); };
    env.makeOverlayRenderer = [] {
        return std::make_shared<MetalOverlayRenderer>(OverlayDescriptor{}, std::nullopt);
    };
    return env;
}

VideoCompositor::Environment VideoCompositor::Environment::application() {
    Environment env = standard();
    env.outputsAtCreation = !isSelfTestRun();
    return env;
}

bool VideoCompositor::installSharedEnvironment(Environment environment) {
    std::lock_guard guard(sharedEnvironmentLock);
    if (sharedMade) return false;
    sharedEnvironment = std::move(environment);
    return true;
}

VideoCompositor& VideoCompositor::shared() { return *sharedPointer(); }

std::shared_ptr<VideoCompositor> VideoCompositor::sharedPointer() {
    static std::shared_ptr<VideoCompositor> instance = [] {
        Environment env;
        {
            std::lock_guard guard(sharedEnvironmentLock);
            sharedMade = true;
            env = sharedEnvironment ? *sharedEnvironment : Environment::standard();
        }
        return create(std::move(env));
    }();
    return instance;
}

std::shared_ptr<VideoCompositor> VideoCompositor::create(Environment environment) {
    std::shared_ptr<VideoCompositor> compositor(new VideoCompositor(std::move(environment)));
    compositor->finishCreation();
    return compositor;
}

VideoCompositor::VideoCompositor(Environment environment)
    : environment_(std::move(environment)),
      tcpQueue_("com.kbx.compositor.tcp", platform::dispatch::QoS::userInteractive),
      pipeQueue_("com.kbx.pipeline", platform::dispatch::QoS::userInteractive),
      encodeWorker_(std::make_unique<video::ProgramEncodeWorker>()),
      encoderInput_(std::make_unique<video::BGRAToYUVConverter>("program-encode", kEncoderInputThreads)) {}

void VideoCompositor::finishCreation() {
    (void)programResolution();
    auto self = weak();
    video::SceneCutDissolve::Options dissolve;
    dissolve.tcpQueue = tcpQueue_;
    dissolve.previousTickVideoBuffer = [self] {
        auto c = self.lock();
        return c ? c->previousTickVideoBuffer_ : nullptr;  // read on tcpQueue
    };
    dissolve.dissolver = [self](const PixelBufferRef& from, const PixelBufferRef& to, float progress) -> PixelBufferRef {
        auto c = self.lock();
        auto* gpu = c ? c->gpu() : nullptr;
        return gpu ? gpu->dissolve(from, to, progress) : nullptr;
    };
    sceneCutDissolve_ = video::SceneCutDissolve::create(std::move(dissolve));
    feedBlur_ = std::make_unique<video::FeedBlur>(video::FeedBlur::Clock{},
                                                  [self](const PixelBufferRef& frame, float sigma) -> PixelBufferRef {
                                                      auto c = self.lock();
                                                      auto* gpu = c ? c->gpu() : nullptr;
                                                      return gpu ? gpu->blur(frame, sigma) : nullptr;
                                                  });
    auto& center = environment_.center ? *environment_.center : platform::observe::NotificationCenter::defaultCenter();
    observers_.push_back(std::make_shared<platform::observe::Cancellable>(
        center.addObserver(kAudioMixerReady, DispatchQueue::main(), [self](const platform::observe::Notification&) {
            if (auto c = self.lock()) c->audioMixerReady();
        })));
    if (environment_.outputsAtCreation) {
        setupVideoPipe();
        startEncoderIfNeeded();
    }
}

VideoCompositor::~VideoCompositor() {
    encodeWorker_.reset();  // the frames still queued are encoded first
    if (overlayRenderTimer_) overlayRenderTimer_->cancel();
    if (outputSourceTimer_) outputSourceTimer_->cancel();
    if (h264Encoder_) h264Encoder_->stop();
    std::lock_guard guard(stateLock_);
    if (pipeFd_ >= 0) ::close(pipeFd_);
}

double VideoCompositor::now() {
    return std::chrono::duration<double>(platform::dispatch::now().time_since_epoch()).count();
}

std::shared_ptr<video::H264CompositorEncoder> VideoCompositor::h264Encoder() const {
    std::lock_guard guard(encoderRefLock_);
    return h264Encoder_;
}

bool VideoCompositor::encoderStarted() const { return encoderStarted_; }

// ---- Encoder lifecycle (main thread) ---------------------------------------------

void VideoCompositor::startEncoderIfNeeded() {
    if (h264Encoder()) return;
    if (!environment_.makeEncoder) return;
    const auto size = programResolution();
    auto encoder = environment_.makeEncoder(size.width, size.height, programFrameRate());
    if (!encoder) return;
    {
        std::lock_guard guard(encoderRefLock_);
        h264Encoder_ = encoder;
    }
    auto started = encoder->start();
    if (started) {
        encoderStarted_ = true;
        video::pipelineSystemLogDefault(" H.264 encoder ready on port 8899");
    } else {
        video::pipelineSystemLogDefault(" Failed to start H.264 encoder: status " + std::to_string(started.error()));
        Log::write(Log::video, " ENC   │ Failed to start H.264 encoder: status " + std::to_string(started.error()),
                   Log::Level::error);
    }
}

void VideoCompositor::ensureEncoder(bool audio) {
    if (!encoderStarted_) {
        if (h264Encoder()) {
            auto self = weak();
            tcpQueue_.async([self, audio] {
                DispatchQueue::main().async([self, audio] {
                    if (auto compositor = self.lock()) compositor->rebuildAfterTeardown(audio);
                });
            });
            return;
        }
        startEncoderIfNeeded();
    }
    if (auto encoder = h264Encoder(); audio && encoder && !encoder->snapshot().audioEnabled) encoder->startAudio();
}

void VideoCompositor::rebuildAfterTeardown(bool audio) {
    if (!isCompositing.get()) return;
    startEncoderIfNeeded();
    if (auto encoder = h264Encoder(); audio && encoder && !encoder->snapshot().audioEnabled) encoder->startAudio();
    Log::write(Log::video,
               std::string(" ENC   │ Encoder rebuilt after the pending teardown drained (audio=") +
                   (audio ? "true" : "false") + ")",
               Log::Level::info);
}

void VideoCompositor::reinitializeEncoderForNextBroadcast() {
    auto self = weak();
    tcpQueue_.async([self] {
        DispatchQueue::main().async([self] {
            auto compositor = self.lock();
            if (!compositor) return;
            compositor->startEncoderIfNeeded();
            Log::write(Log::video, " ENC   │ Encoder re-initialized for next broadcast", Log::Level::info);
        });
    });
}

// On the TCP queue: the frames already handed over go out, then the encoder
// stops and is let go.
void VideoCompositor::stopEncoderAfterQueuedFrames() {
    std::shared_ptr<video::H264CompositorEncoder> old;
    {
        std::lock_guard guard(encoderRefLock_);
        old = std::move(h264Encoder_);
    }
    encodeWorker_->drain();
    if (old) old->stop();
}

void VideoCompositor::softRestartEncoder() {
    Log::write(Log::video, " ENC   │ Watchdog soft restart: recycling H.264 encoder only (compositor + overlay preserved)",
               Log::Level::info);
    encoderStarted_ = false;
    auto self = weak();
    tcpQueue_.async([self] {
        auto compositor = self.lock();
        if (!compositor) return;
        compositor->stopEncoderAfterQueuedFrames();
        DispatchQueue::main().async([self] {
            if (auto c = self.lock()) c->startEncoderIfNeeded();
        });
    });
}

void VideoCompositor::stopCompositingAndEncoder() {
    stopCompositing();
    // The shorts recording stops with the recorders' subsystem.
    encoderStarted_ = false;
    auto self = weak();
    tcpQueue_.async([self] {
        auto compositor = self.lock();
        if (!compositor) return;
        compositor->stopEncoderAfterQueuedFrames();
    });
}

void VideoCompositor::requestKeyframe() {
    if (legacyEncoderRunning_) legacyKeyframeRequested_ = true;
    if (auto encoder = h264Encoder()) forceKeyframeOn(*encoder);
}

void VideoCompositor::setEncoderForceKeyframe() {
    if (auto encoder = h264Encoder()) forceKeyframeOn(*encoder);
}

void VideoCompositor::setHEVCTrack(bool wanted, std::int64_t kbps) {
    auto state = video::H264CompositorEncoder::secondTrackState();
    std::int64_t bitrate = state.hevcBitrate;
    if (kbps > 0 && !(wanted && state.hevcBitrate != 0)) bitrate = kbps * 1000;
    if (!wanted) bitrate = 0;
    video::H264CompositorEncoder::setHEVCWish(wanted, bitrate);
    std::string line = std::string(" ENC   │ stream_codecs: HEVC track ") + (wanted ? "wanted" : "not wanted");
    if (kbps > 0) line += " at " + std::to_string(kbps) + " kbps";
    Log::write(Log::video, line, Log::Level::info);
    if (auto encoder = h264Encoder()) encoder->refreshHEVCTrack();
}

void VideoCompositor::setHDCopy(bool wanted, std::int64_t kbps) {
    video::H264CompositorEncoder::setHDCopyWish(wanted, kbps * 1000);
    std::string line = std::string(" ENC   │ stream_codecs: 1080p copy ") + (wanted ? "wanted" : "not wanted");
    if (kbps > 0) line += " at " + std::to_string(kbps) + " kbps";
    Log::write(Log::video, line, Log::Level::info);
    if (auto encoder = h264Encoder()) encoder->refreshHDCopy();
}

VideoCompositor::Wants VideoCompositor::wants() const {
    const auto state = video::H264CompositorEncoder::secondTrackState();
    Wants w;
    w.hdCopy = state.hdCopyWanted;
    if (state.hdCopyBitrate > 0) w.hdBitsPerSecond = state.hdCopyBitrate;
    w.hevcTrack = state.hevcWanted;
    if (state.hevcBitrate > 0) w.hevcBitsPerSecond = state.hevcBitrate;
    auto encoder = h264Encoder();
    w.forceKeyframeNext = legacyKeyframeRequested_ || (encoder && encoder->snapshot().forceKeyframeNext);
    return w;
}

void VideoCompositor::setEncoderRunning(bool running) {
    legacyEncoderRunning_ = running;
    if (!running) legacyKeyframeRequested_ = false;
}

VideoCompositor::ProgramSwitchResult VideoCompositor::switchProgramFormat() {
    if (video::BroadcastSession::shared().isLive()) return ProgramSwitchResult::onAir;
    if (video::MainRecorder::shared().isRecording.get()) return ProgramSwitchResult::onAir;
    const Resolution next = resolveProgramResolution(false);
    const Resolution old = programResolution();
    const int oldFps = programFrameRate();
    const int nextFps = resolveProgramFrameRate(next.width, false);
    if (old == next && oldFps == nextFps) return ProgramSwitchResult::unchanged;
    auto client = sourceClient();
    const int scene = activeSceneNumber_.load();
    const bool wasCompositing = isCompositing.get();
    Log::write(Log::video,
               "[VideoCompositor] switching the program " + std::to_string(old.width) + "x" +
                   std::to_string(old.height) + "@" + std::to_string(oldFps) + " → " + std::to_string(next.width) +
                   "x" + std::to_string(next.height) + "@" + std::to_string(nextFps) + " in place (camera scene " +
                   std::to_string(scene) + ", compositing=" + (wasCompositing ? "true" : "false") + ")",
               Log::Level::info);
    if (wasCompositing) stopCompositing();
    encoderStarted_ = false;
    auto self = weak();
    tcpQueue_.async([self, next, client, scene, wasCompositing] {
        auto compositor = self.lock();
        if (!compositor) return;
        compositor->stopEncoderAfterQueuedFrames();
        DispatchQueue::main().async([self, next, client, scene, wasCompositing] {
            auto c = self.lock();
            if (!c) return;
            storeProgramFormatAfterSwitch(next);
            const int fps = programFrameRate();
            c->startEncoderIfNeeded();
            if (client) {
                c->startCompositing(client, scene);
            } else if (wasCompositing) {
                c->startCompositingHeadless();
            }
            Log::write(Log::video,
                       "[VideoCompositor] program now " + std::to_string(next.width) + "x" +
                           std::to_string(next.height) + " at " + std::to_string(fps) +
                           " fps, rebuilt without a relaunch",
                       Log::Level::info);
            platform::observe::NotificationCenter::defaultCenter().post(kProgramFormatChanged);
        });
    });
    return ProgramSwitchResult::switched;
}

// ---- Read-outs -------------------------------------------------------------------

VideoCompositor::TickStats VideoCompositor::tickStats() const {
    std::lock_guard guard(tickStatsLock_);
    return tickStats_;
}

PixelBufferRef VideoCompositor::latestVideoBuffer() const {
    std::lock_guard guard(crossThreadRefLock_);
    return latestVideoBuffer_;
}

PixelBufferRef VideoCompositor::lastEncodedBroadcastBuffer() const {
    std::lock_guard guard(crossThreadRefLock_);
    return lastEncodedBroadcastBuffer_;
}

std::shared_ptr<MetalOverlayRenderer> VideoCompositor::metalOverlayRenderer() const {
    std::lock_guard guard(crossThreadRefLock_);
    return metalOverlayRenderer_;
}

std::int64_t VideoCompositor::localIngestHopDropCount() const {
    std::lock_guard guard(localIngestHopLock_);
    return localIngestHopDropCount_;
}

VideoCompositor::ScreenFlags VideoCompositor::screenFlags() const {
    std::lock_guard guard(stateLock_);
    return flags_;
}

void VideoCompositor::setEncodeObserverForTesting(std::function<void(const PixelBufferRef&, video::MediaTime)> observer) {
    tcpQueue_.sync([&] { encodeObserver_ = std::move(observer); });
}

void VideoCompositor::setEncoderFrameObserverForTesting(
    std::function<void(const PixelBufferRef&, video::MediaTime)> observer) {
    tcpQueue_.sync([&] {
        encodeWorker_->drain();
        encoderFrameObserver_ = std::move(observer);
    });
}
