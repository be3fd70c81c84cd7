#include "video/codecs/encoder/h264_compositor_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/engine/aac_stream_encoder.h"
#include "core/services/core_services_perf_metrics.h"
#include "platform/dispatch/dispatch_timer.h"
#include "platform/observe/notification_center.h"
#include "video/codecs/encoder/encoder_hardware.h"
#include "video/codecs/encoder/encoder_log.h"
#include "video/codecs/encoder/video_compression_session.h"
#include "video/codecs/mpegts/mpegts_muxer.h"
#include "video/codecs/program_server/program_listener.h"
#include "video/codecs/program_server/program_files.h"
#include "video/codecs/program_server/stale_port_holders.h"

namespace video {
namespace {
std::mutex currentLock;  // guards currentEncoder
std::weak_ptr<H264CompositorEncoder> currentEncoder;
std::atomic<bool> halfRateActive{false};

bool envIsOne(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}
}  // namespace

std::int64_t H264CompositorEncoder::configuredBitrateFor(int width, int fps, std::int64_t broadcastKbps,
                                                         std::int64_t kbps4K) {
    std::int64_t kbps;
    if (width >= 3840) {
        if (kbps4K <= 0) kbps = fps <= 30 ? 25000 : 35000;
        else if (kbps4K >= 40000) kbps = 40000;
        else if (kbps4K < 12001) kbps = 12000;
        else kbps = kbps4K;
    } else {
        kbps = std::clamp<std::int64_t>(broadcastKbps, 2000, 8000);
    }
    return kbps * 1000;
}

H264CompositorEncoder::H264CompositorEncoder(Options options)
    : options_(std::move(options)),
      width_(options_.width),
      height_(options_.height),
      fps_(std::max(1, options_.fps)),
      configuredBitrate_(configuredBitrateFor(options_.width, std::max(1, options_.fps),
                                              options_.broadcastVideoBitrateKbps, options_.programBitrateKbps4K)),
      encodeQueue_("com.kbx.h264encoder", platform::dispatch::QoS::userInteractive),
      ptsFrameDuration_(90000 / std::max(1, options_.fps)),
      tsMuxer_(std::make_unique<MPEGTSMuxer>()),
      aacEncoder_(std::make_unique<audio::AACStreamEncoder>()),
      actualPort_(options_.server.basePort),
      programSpill_("video", 67'108'864) {}

H264CompositorEncoder::~H264CompositorEncoder() = default;

std::weak_ptr<H264CompositorEncoder> H264CompositorEncoder::current() {
    std::lock_guard lock(currentLock);
    return currentEncoder;
}

bool H264CompositorEncoder::streamHalfRateActive() { return halfRateActive.load(); }

bool H264CompositorEncoder::retireDisabled() {
    static const bool disabled = envIsOne("FC_ENCODER_RETIRE_OFF");
    return disabled;
}

double H264CompositorEncoder::absoluteNow() {
    return std::chrono::duration<double>(platform::dispatch::now().time_since_epoch()).count();
}

MediaTime H264CompositorEncoder::hostTimeNow() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        platform::dispatch::now().time_since_epoch()).count();
    return MediaTime::make(ns, 1'000'000'000);
}

platform::Result<std::unique_ptr<VideoCompressionSession>, int> H264CompositorEncoder::makeSession(
    bool withRateControl, const std::string& label) {
    auto weakSelf = weak();
    auto created = VideoCompressionSession::create(width_, height_, VideoCodec::h264,
                                                   [weakSelf](const EncodedSample& sample) {
                                                       if (auto self = weakSelf.lock()) self->handleEncodedSample(sample);
                                                   });
    if (!created) return platform::Err(created.error());
    auto& session = **created;
    EncoderHardware::report(session, EncoderHardware::Role::stream, label);
    session.setRealTime(true);
    session.setProfileHigh();
    session.setExpectedFrameRate(fps_);
    session.setMaxKeyFrameInterval(2 * fps_);
    session.setAllowFrameReordering(false);
    if (withRateControl) {
        applyRateControl(session, effectiveBitrate());
    } else {
        encoderlog::enc("FC_ENCODER_RUNAWAY_TEST: first session starts WITHOUT rate control", Log::Level::warning);
    }
    session.setQuality(0.95);
    session.setColorBT709();
    const int status = session.prepareToEncodeFrames();
    if (status != 0) return platform::Err(status);
    return std::move(*created);
}

platform::Result<void, int> H264CompositorEncoder::start() {
    {
        std::lock_guard lock(currentLock);
        currentEncoder = weak();
    }
    auto session = makeSession(!envIsOne("FC_ENCODER_RUNAWAY_TEST"),
                               std::to_string(width_) + "x" + std::to_string(height_) + "@" + std::to_string(fps_));
    if (!session) {
        encoderlog::enc("H264Encoder: session creation failed (" + std::to_string(session.error()) + ")",
                        Log::Level::error);
        return platform::Err(session.error());
    }
    {
        std::lock_guard lock(stateLock_);
        compressionSession_ = std::move(*session);
    }
    encodeQueue_.sync([this] { startTCPServer(); });
    const auto wishes = secondTrackState();
    if (wishes.hevcWanted || wishes.hdCopyWanted) {
        auto weakSelf = weak();
        encodeQueue_.async([weakSelf] {
            if (auto self = weakSelf.lock()) self->reconcileSecondTrack();
        });
    }
    encoderlog::enc(encoderlog::format("Started: %d×%d @ %d fps, %lld kbps ABR — H.264 High, 7 Mbps hard ceiling, "
                                       "GOP=%d (2 s), stream-copy mode",
                                       width_, height_, fps_, static_cast<long long>(effectiveBitrate() / 1000),
                                       2 * fps_),
                    Log::Level::info);
    core::PerfMetrics::heartbeat("encoder.start");
    encodeQueue_.sync([this] { armOutputWatchdog(); });
    return {};
}

void H264CompositorEncoder::setCompositorIsFeeding(bool feeding) {
    {
        std::lock_guard lock(stateLock_);
        compositorIsFeeding_ = feeding;
    }
    if (feeding) {
        auto weakSelf = weak();
        encodeQueue_.async([weakSelf] {
            if (auto self = weakSelf.lock()) self->stopWarmup();
        });
    }
}

void H264CompositorEncoder::requestKeyframe() {
    std::lock_guard lock(stateLock_);
    forceKeyframeNext_ = true;
}

H264CompositorEncoder::Snapshot H264CompositorEncoder::snapshot() const {
    Snapshot s;
    std::shared_ptr<VideoCompressionSession> session;
    {
        std::lock_guard lock(stateLock_);
        session = compressionSession_;
        s.hasSession = session != nullptr;
        s.hasClient = tcpConnection_ != nullptr;
        s.retired = retired_;
        s.audioEnabled = audioEnabled_;
        s.droppedFrameCount = droppedFrameCount_;
        s.debugFrameCount = debugFrameCount_;
        s.consecutiveEncodeErrors = consecutiveEncodeErrors_;
        s.forceKeyframeNext = forceKeyframeNext_;
        s.sentUnits = sentUnits_;
        s.sendErrors = sendErrors_;
        s.harnessRefusedStarts = harnessRefusedStarts_;
    }
    if (session) {
        s.sessionAverageBitRate = session->averageBitRate();
        s.sessionMaxRate = session->maxRate();
        s.sessionConstantBitRate = session->constantBitRate();
    }
    s.configuredBitrate = configuredBitrate_;
    {
        std::lock_guard lock(bitrateLock_);
        s.liveBitrate = liveBitrate_;
    }
    {
        std::lock_guard lock(halfRateLock_);
        s.halfRate = streamHalfRate_;
    }
    {
        std::lock_guard lock(uploadLock_);
        s.upload = upload_;
    }
    {
        std::lock_guard lock(hevcLock_);
        if (hevcTrack_) s.secondTrack = hevcTrack_->kind();
    }
    auto* self = const_cast<H264CompositorEncoder*>(this);
    {
        std::lock_guard lock(self->programLeadLock_);
        s.programLeadUnits = programLeadUnits_.size();
        s.timelineHeldBytes = timelineHeldBytes_;
        s.programLeadDroppedNoConn = programLeadDroppedNoConn_;
    }
    s.sessionRebuilds = sessionRebuilds_.load();
    // Fields that live on the encoder queue.
    encodeQueue_.sync([&] {
        s.sessionConstantRate = sessionConstantRate_;
        s.constantRateRefused = constantRateRefused_;
        s.actualPort = actualPort_;
        s.listening = tcpServer_ != nullptr;
        s.warmupFrameCount = warmupFrameCount_;
        s.warmupRunning = warmupTimer_ != nullptr;
        s.silenceRunning = silenceTimer_ != nullptr;
        s.silenceFrameCount = silenceFrameCount_;
        s.drynessRearmCount = drynessRearmCount_;
        s.tcpServerRetryCount = tcpServerRetryCount_;
    });
    return s;
}

void H264CompositorEncoder::failNextSubmissionsForTesting(int count) {
    std::lock_guard lock(stateLock_);
    failSubmissions_ = count;
}

void H264CompositorEncoder::muteOutputForTesting(bool mute) {
    std::lock_guard lock(stateLock_);
    muteOutput_ = mute;
}

void H264CompositorEncoder::setProgramLeadSpillDirectoryForTesting(const std::string& directory) {
    programSpill_.setDirectoryForTesting(directory);
}

// ---- Rate control -----------------------------------------------------------

std::int64_t H264CompositorEncoder::effectiveBitrate() const {
    std::lock_guard lock(bitrateLock_);
    return liveBitrate_.value_or(configuredBitrate_);
}

std::int64_t H264CompositorEncoder::ceilingFor(int width, std::int64_t b) {
    if (width <= 1920 && b <= 8'000'000) return std::min<std::int64_t>(b * 7 / 6, 8'000'000);
    return b * 7 / 6;
}

std::int64_t H264CompositorEncoder::ceilingBitrate() const { return ceilingFor(width_, effectiveBitrate()); }

std::int64_t H264CompositorEncoder::boundLiveBitrate(int width, bool halfRate, std::int64_t bps) {
    const bool hd = width <= 1920;
    const std::int64_t floor = halfRate ? 1'200'000 : (hd ? 2'000'000 : 8'000'000);
    const std::int64_t cap = hd ? 12'000'000 : 40'000'000;
    return std::max(std::min(bps, cap), floor);
}

void H264CompositorEncoder::applyRateControl(VideoCompressionSession& session, std::int64_t bps) {
    if (!sessionConstantRate_) sessionConstantRate_ = !streamConstantRateDisabled();
    if (*sessionConstantRate_ && !constantRateRefused_ && width_ <= 1920 && height_ <= 1080) {
        const int status = session.setConstantBitRate(bps);
        if (status == 0) return;
        constantRateRefused_ = true;
        encoderlog::enc("constant bitrate refused by this encoder (" + std::to_string(status) +
                            "); using the average + ceiling",
                        Log::Level::warning);
    }
    session.setAverageBitRate(bps);
    session.setDataRateLimits(ceilingFor(width_, bps) / 8, 1.0);
}

void H264CompositorEncoder::setLiveBitrate(std::int64_t bps) {
    auto weakSelf = weak();
    encodeQueue_.async([weakSelf, bps] {
        auto self = weakSelf.lock();
        if (!self) return;
        bool half;
        {
            std::lock_guard lock(self->halfRateLock_);
            half = self->streamHalfRate_;
        }
        std::int64_t value, previous;
        {
            std::lock_guard lock(self->bitrateLock_);
            value = boundLiveBitrate(self->width_, half, bps);
            previous = self->liveBitrate_.value_or(self->configuredBitrate_);
            self->liveBitrate_ = value;
        }
        if (value == previous) return;
        std::shared_ptr<VideoCompressionSession> session;
        {
            std::lock_guard lock(self->stateLock_);
            session = self->compressionSession_;
        }
        if (session) self->applyRateControl(*session, value);
        encoderlog::enc("[upload] stream bitrate " + std::to_string(previous / 1000) + " → " +
                            std::to_string(value / 1000) + " kbps (live session)",
                        Log::Level::info);
    });
}

void H264CompositorEncoder::setStreamHalfRate(bool on) {
    auto weakSelf = weak();
    encodeQueue_.async([weakSelf, on] {
        auto self = weakSelf.lock();
        if (!self) return;
        const bool granted = on && self->fps_ > 30;
        bool changed;
        {
            std::lock_guard lock(self->halfRateLock_);
            changed = self->streamHalfRate_ != granted;
            self->streamHalfRate_ = granted;
            self->halfRateSkipNext_ = false;
            self->framesSinceHalfRateKey_ = 0;
        }
        halfRateActive = granted;
        if (!changed) return;
        if (!granted) {
            std::shared_ptr<VideoCompressionSession> session;
            {
                std::lock_guard lock(self->stateLock_);
                session = self->compressionSession_;
            }
            const std::int64_t floor = self->width_ <= 1920 ? 2'000'000 : 8'000'000;
            if (session && self->effectiveBitrate() < floor) {
                {
                    std::lock_guard lock(self->bitrateLock_);
                    self->liveBitrate_ = floor;
                }
                self->applyRateControl(*session, floor);
            }
            encoderlog::enc("[upload] stream frame rate back to " + std::to_string(self->fps_) + " fps (live session)",
                            Log::Level::info);
        } else {
            encoderlog::enc("[upload] stream frame rate halved to " + std::to_string(self->fps_ / 2) +
                                " fps (live session)",
                            Log::Level::info);
        }
    });
}

H264CompositorEncoder::HalfRateDecision H264CompositorEncoder::halfRateGate() {
    std::lock_guard lock(halfRateLock_);
    if (!streamHalfRate_) return {};
    const bool skip = halfRateSkipNext_;
    halfRateSkipNext_ = !halfRateSkipNext_;
    if (skip) return {true, false};
    framesSinceHalfRateKey_ += 1;
    if (framesSinceHalfRateKey_ >= fps_) {
        framesSinceHalfRateKey_ = 0;
        return {false, true};
    }
    return {};
}

// ---- Output watchdog ----------------------------------------------------------

void H264CompositorEncoder::armOutputWatchdog() {
    if (outputWatchdogTimer_) return;
    {
        std::lock_guard lock(stateLock_);
        watchdogArmedAt_ = platform::dispatch::now();
        lastEncodeSubmittedAt_.reset();
        lastEncodedOutputAt_.reset();
        outputRateWindowStart_.reset();
        consecutiveEncodeErrors_ = 0;
        outputRateBytes_ = 0;
    }
    runawayWindows_ = 0;
    auto weakSelf = weak();
    outputWatchdogTimer_ = std::make_unique<platform::dispatch::DispatchTimer>(encodeQueue_, [weakSelf] {
        if (auto self = weakSelf.lock()) self->outputWatchdogTick();
    });
    outputWatchdogTimer_->schedule(std::chrono::seconds(1), std::chrono::seconds(1));
    encoderlog::enc("Output watchdog armed (timeout=3s, errLimit=5)", Log::Level::info);
}

void H264CompositorEncoder::runOutputWatchdogTickForTesting() {
    encodeQueue_.sync([this] { outputWatchdogTick(); });
}

void H264CompositorEncoder::outputWatchdogTick() {
    using namespace std::chrono;
    const auto now = platform::dispatch::now();
    Connection connection;
    std::optional<TimePoint> submitted, output, armed, reinit;
    int errors;
    {
        std::lock_guard lock(stateLock_);
        connection = tcpConnection_;
        submitted = lastEncodeSubmittedAt_;
        output = lastEncodedOutputAt_;
        errors = consecutiveEncodeErrors_;
        armed = watchdogArmedAt_;
        reinit = lastEncoderReinitAt_;
    }
    if (!connection) return;
    if (reinit && now - *reinit < seconds(8)) return;
    std::optional<double> measured;
    std::optional<double> ceiling;
    {
        std::unique_lock lock(stateLock_);
        if (!outputRateWindowStart_) {
            outputRateWindowStart_ = now;
            outputRateBytes_ = 0;
        } else if (now - *outputRateWindowStart_ >= seconds(10)) {
            const double length = duration<double>(now - *outputRateWindowStart_).count();
            const std::int64_t bytes = outputRateBytes_;
            outputRateWindowStart_ = now;
            outputRateBytes_ = 0;
            lock.unlock();
            measured = static_cast<double>(bytes) * 8 / length / 1'000'000;
            ceiling = static_cast<double>(ceilingBitrate()) / 1'000'000;
        }
    }
    if (measured) {
        if (*measured > 3 * *ceiling) {
            runawayWindows_ += 1;
            encoderlog::enc(encoderlog::format("⚠️ Encoder output %.1f Mbps against a %.1f Mbps ceiling (window %d)",
                                               *measured, *ceiling, runawayWindows_),
                            Log::Level::warning);
            if (runawayWindows_ >= 2) {
                runawayWindows_ = 0;
                rebuildSession(encoderlog::format("output %.1f Mbps against a %.1f Mbps ceiling: rate control is not "
                                                  "in force",
                                                  *measured, *ceiling));
                return;
            }
        } else {
            runawayWindows_ = 0;
        }
    }
    if (errors >= 5) {
        rebuildSession(std::to_string(errors) + " consecutive encode errors");
        return;
    }
    if (!submitted) {
        if (armed && now - *armed > seconds(6)) {
            const auto age = duration_cast<seconds>(now - *armed).count();
            if (age % 5 == 0)
                encoderlog::enc("Output watchdog: no input submitted for " + std::to_string(age) +
                                    "s — upstream stalled, deferring to top-level watchdog",
                                Log::Level::warning);
        }
        return;
    }
    const double sinceSubmit = duration<double>(now - *submitted).count();
    double sinceOutput = 0;
    if (output) sinceOutput = duration<double>(now - *output).count();
    else if (armed) sinceOutput = duration<double>(now - *armed).count();
    if (sinceSubmit < 3 && sinceOutput > 3) {
        rebuildSession("no VT callback for " + std::to_string(static_cast<long long>(sinceOutput)) +
                       "s while input fresh (" + std::to_string(static_cast<long long>(sinceSubmit * 1000)) + "ms)");
    }
}

void H264CompositorEncoder::rebuildSession(const std::string& reason) {
    encoderlog::enc("⚠️ Encoder watchdog: forcing VT session reinit — " + reason, Log::Level::warning);
    core::PerfMetrics::increment("encoder.reinit");
    sessionRebuilds_ += 1;
    std::shared_ptr<VideoCompressionSession> old;
    const auto now = platform::dispatch::now();
    {
        std::lock_guard lock(stateLock_);
        lastEncoderReinitAt_ = now;
        outputRateWindowStart_ = now;
        outputRateBytes_ = 0;
        old = std::move(compressionSession_);
        compressionSession_.reset();
        consecutiveEncodeErrors_ = 0;
        lastEncodeSubmittedAt_.reset();
        lastEncodedOutputAt_.reset();
        watchdogArmedAt_ = now;
    }
    platform::dispatch::DispatchQueue::main().async([reason] {
        platform::observe::NotificationCenter::defaultCenter().post(kStalledNotification, nullptr,
                                                                    {{"reason", std::any(reason)}});
    });
    if (old) {
        old->completeFrames();
        old->invalidate();
    }
    tsMuxer_->reset();
    bool audio;
    {
        std::lock_guard lock(stateLock_);
        audio = audioEnabled_;
        ptsAnchor_ = MediaTime{};
        lastPTS_ = MediaTime{};
    }
    if (audio) {
        tsMuxer_->enableAudio();
        Log::write(Log::video, " MPEG-TS: Audio stream enabled", Log::Level::info);
    }
    sessionConstantRate_.reset();
    auto session = makeSession(true, std::to_string(width_) + "x" + std::to_string(height_) + "@" +
                                         std::to_string(fps_) + ", watchdog rebuild");
    if (!session) {
        encoderlog::enc("Encoder watchdog: VT session reinit FAILED: " + std::to_string(session.error()) +
                            " — top-level watchdog will retry",
                        Log::Level::error);
        return;
    }
    {
        std::lock_guard lock(stateLock_);
        compressionSession_ = std::move(*session);
        forceKeyframeNext_ = true;
    }
    encoderlog::enc("Encoder watchdog: VT session reinit OK", Log::Level::info);
    platform::dispatch::DispatchQueue::main().async(
        [] { platform::observe::NotificationCenter::defaultCenter().post(kRecoveredNotification); });
}

}  // namespace video
