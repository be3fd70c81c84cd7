#pragma once
// The program encoder: the program compositor hands it one composited frame
// per output tick; it compresses the picture to H.264 (libx264: High profile,
// no B-frames, 2-second GOP, average bitrate under a ceiling), packs the
// access units with the program audio into MPEG-TS and serves them to one
// local FFmpeg client over TCP. Around that core: an optional second video
// track, the program-lead hold, embedded AAC audio with a silence generator,
// an output watchdog that rebuilds a stuck session, and a warm-up generator
// that feeds FFmpeg before the compositor does.
//
// Threads: the compositor's output thread (frames), the encoder's serial
// queue "com.kbx.h264encoder" (timers, rate changes, listener and connection
// events, send completions, audio), and the callers of the timeline
// operations. Each field group names the lock that guards it; emitOrderLock
// is the outermost lock, and bitrateLock, halfRateLock and stateLock are
// never nested with one another.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "audio/engine/pcm_buffer.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/result.h"
#include "video/codecs/encoder/hevc_stream_track.h"
#include "video/codecs/mpegts/media_time.h"
#include "video/codecs/program_server/program_server_settings.h"
#include "video/planning/stream_upload_backlog.h"
#include "video/planning/timeline_spill_queue.h"

namespace audio {
class AACStreamEncoder;
}
namespace platform::dispatch {
class DispatchTimer;
}
namespace platform::surface {
class Surface;
}

namespace video {

class MPEGTSMuxer;
class ProgramConnection;
class ProgramListener;
class VideoCompressionSession;
struct EncodedSample;

using SurfaceRef = std::shared_ptr<platform::surface::Surface>;

class H264CompositorEncoder : public std::enable_shared_from_this<H264CompositorEncoder> {
public:
    struct Options {
        // The program format as the compositor resolved it.
        int width = 1920;
        int height = 1080;
        int fps = 30;
        // The configured broadcast bitrate (HD programs) and the stored UHD
        // bitrate ("ProgramBitrateKbps4K", 0 when absent).
        std::int64_t broadcastVideoBitrateKbps = 6000;
        std::int64_t programBitrateKbps4K = 0;
        ProgramServerSettings server = ProgramServerSettings::fromEnvironment();
        // The compositor's overlay over opaque black, when an overlay exists.
        std::function<SurfaceRef()> overlayOnlyFrame;
        // Stale-holder clearing of the stale-kill retry (tests replace it).
        std::function<void(std::uint16_t first, std::uint16_t last)> clearStalePorts;
    };

    enum class VideoTrack { main, hevc };

    struct ProgramLeadUnit {
        std::optional<std::vector<std::uint8_t>> data;
        std::optional<TimelineSpillQueue::Token> spill;
        std::int64_t byteCount = 0;
        MediaTime pts;
        bool isKeyframe = false;
        double enqueuedAt = 0;
        double lead = 0;
        VideoTrack track = VideoTrack::main;
    };

    struct UploadHealth {
        double lagSeconds = 0;
        bool dropping = false;
        std::int64_t dropEpisodes = 0;
        std::int64_t droppedUnits = 0;
        double behindSince = 0;
        bool healthy = true;
        double lastDrainAt = 0;
        bool noDrainYet = true;
        double peakLagSeconds = 0;
    };

    // The second-track wishes and states of the process.
    struct SecondTrackState {
        bool hevcWanted = false;
        std::int64_t hevcBitrate = 0;
        bool hevcActive = false;
        bool hevcRefused = false;
        bool hdCopyWanted = false;
        std::int64_t hdCopyBitrate = 0;
        bool hdCopyActive = false;
        bool hdCopyRefused = false;
    };

    explicit H264CompositorEncoder(Options options);
    ~H264CompositorEncoder();
    H264CompositorEncoder(const H264CompositorEncoder&) = delete;
    H264CompositorEncoder& operator=(const H264CompositorEncoder&) = delete;

    // The configured bitrate in bits per second for a program.
    static std::int64_t configuredBitrateFor(int width, int fps, std::int64_t broadcastKbps, std::int64_t kbps4K);

    // Builds the session and starts the server and the watchdog; the error
    // is the encoder's status when the session cannot be made.
    platform::Result<void, int> start();
    // Retires and tears everything down; never called on the encoder queue.
    void stop();

    // --- Frames ---
    MediaTime nextPresentationTime();
    void encodeFrame(const SurfaceRef& frame, MediaTime pts);
    // The compositor reports that it delivers real frames (stops warm-up).
    void setCompositorIsFeeding(bool feeding);
    // The next encoded frame is a keyframe (the backend's keyframe request
    // and the compositor's scene cuts); any thread.
    void requestKeyframe();

    // --- Rate control ---
    void setLiveBitrate(std::int64_t bps);
    void setStreamHalfRate(bool on);
    std::int64_t ceilingBitrate() const;
    std::int64_t effectiveBitrate() const;
    static std::int64_t ceilingFor(int width, std::int64_t bps);
    // Bounds of a live bitrate (floor depends on half rate).
    static std::int64_t boundLiveBitrate(int width, bool halfRate, std::int64_t bps);

    // --- Second track ---
    void refreshHEVCTrack();
    void refreshHDCopy();
    void setHEVCBitrate(std::int64_t bps);
    void setHDCopyBitrate(std::int64_t bps);
    static void setHEVCWish(bool wanted, std::int64_t bps);
    static void setHDCopyWish(bool wanted, std::int64_t bps);
    static SecondTrackState secondTrackState();
    static bool hdCopyDisabled();

    // --- Program lead and timeline ---
    std::int64_t dumpTimeline();
    double timelineSecondsLeft();
    std::pair<std::int64_t, double> timelineStatus();
    void beginTimelineDrain(std::function<void()> completion);
    void resetProgramLead();
    void setProgramLeadTestSink(std::function<void(const std::vector<std::uint8_t>&, MediaTime, bool)> sink);

    // --- Audio ---
    void startAudio();
    void audioTapFallback();
    void sceneDidSwitch();
    void feedAudio(const audio::PCMBuffer& buffer, MediaTime hostTime);
    void stopAudio();

    // --- Process-wide values ---
    static std::weak_ptr<H264CompositorEncoder> current();
    static bool streamHalfRateActive();
    static std::int64_t encodedFrameCount();
    static UploadHealth uploadHealth();
    static bool retireDisabled();

    // Notification names.
    static constexpr const char* kStalledNotification = "Feltcast.H264EncoderStalled";
    static constexpr const char* kRecoveredNotification = "Feltcast.H264EncoderRecovered";
    static constexpr const char* kAutoStartNotification = "AutoStartCompositor";

    // --- Read-outs (operator health, self-tests and tests) ---
    struct Snapshot {
        bool hasSession = false;
        bool hasClient = false;
        bool retired = false;
        bool audioEnabled = false;
        std::uint16_t actualPort = 0;
        bool listening = false;
        std::int64_t droppedFrameCount = 0;
        std::int64_t debugFrameCount = 0;
        int consecutiveEncodeErrors = 0;
        bool forceKeyframeNext = false;
        std::int64_t configuredBitrate = 0;
        std::optional<std::int64_t> liveBitrate;
        bool halfRate = false;
        std::optional<bool> sessionConstantRate;
        bool constantRateRefused = false;
        std::int64_t warmupFrameCount = 0;
        bool warmupRunning = false;
        bool silenceRunning = false;
        std::int64_t silenceFrameCount = 0;
        int drynessRearmCount = 0;
        std::size_t programLeadUnits = 0;
        std::int64_t timelineHeldBytes = 0;
        std::int64_t programLeadDroppedNoConn = 0;
        std::int64_t sessionRebuilds = 0;
        std::int64_t sentUnits = 0;
        std::int64_t sendErrors = 0;
        int tcpServerRetryCount = 0;
        int harnessRefusedStarts = 0;
        StreamUploadBacklog upload;
        std::optional<HEVCStreamTrack::Kind> secondTrack;
        std::int64_t sessionAverageBitRate = 0;
        std::int64_t sessionMaxRate = 0;
        bool sessionConstantBitRate = false;
    };
    Snapshot snapshot() const;
    const audio::AACStreamEncoder& aacEncoder() const { return *aacEncoder_; }
    platform::dispatch::DispatchQueue encodeQueue() const { return encodeQueue_; }
    // Runs the watchdog's check once now (on the encoder queue).
    void runOutputWatchdogTickForTesting();
    // Makes the next n submissions fail as if the encoder refused them.
    void failNextSubmissionsForTesting(int count);
    // Swallows the session's output as if it stopped calling back.
    void muteOutputForTesting(bool mute);
    void setProgramLeadSpillDirectoryForTesting(const std::string& directory);

    // Internal entry points (public for the session and track callbacks).
    void handleEncodedSample(const EncodedSample& sample);
    void handleSecondTrackUnit(std::vector<std::uint8_t> data, MediaTime pts, bool isKeyframe);

private:
    using Connection = std::shared_ptr<ProgramConnection>;
    using TimePoint = platform::dispatch::TimePoint;

    // Session.
    platform::Result<std::unique_ptr<VideoCompressionSession>, int> makeSession(bool withRateControl,
                                                                                const std::string& label);
    void applyRateControl(VideoCompressionSession& session, std::int64_t bps);
    struct HalfRateDecision {
        bool skip = false;
        bool forceKeyframe = false;
    };
    HalfRateDecision halfRateGate();

    // Output.
    void emitMainDirect(const Connection& connection, std::vector<std::uint8_t> data, MediaTime pts, bool isKeyframe);
    void releaseHeldSecondTrack(const Connection& connection, bool mainIsKeyframe, double now);  // emitOrderLock_
    void emitSecondTrackUnit(std::vector<std::uint8_t> data, MediaTime pts, bool isKeyframe,
                             const Connection& connection);                                     // emitOrderLock_
    void sendMainUnit(std::vector<std::uint8_t> data, MediaTime pts, bool isKeyframe,
                      const Connection& connection);                                            // emitOrderLock_
    void sendBytes(const Connection& connection, std::vector<std::uint8_t> bytes, bool mainBacklog, bool video);
    void mainSendCompleted(std::int64_t length, std::int64_t generation);
    void resetUploadBacklogs();
    void refreshUploadHealth();  // uploadLock_ held
    void noteMainUploadDrop(const StreamUploadBacklog& backlog, bool newEpisode, bool keyframeRequest);
    void handleSendError(const Connection& connection, std::error_code error, bool logLine);

    // Watchdog.
    void armOutputWatchdog();
    void outputWatchdogTick();
    void rebuildSession(const std::string& reason);

    // Warm-up.
    void startWarmup();
    void warmupTick();
    void stopWarmup();

    // Second track.
    void reconcileSecondTrack();
    void writeCapabilities(bool hevc, std::int64_t hevcBitrate);
    static void clearSecondTrackActive();

    // Program lead.
    bool holdActive();
    void enqueueProgramLead(std::vector<std::uint8_t> data, MediaTime pts, bool isKeyframe, VideoTrack track);
    void pumpProgramLead();
    void startProgramLeadTimer();
    void dropProgramLeadOnNewConnection();
    MediaTime leadOutputTime(const ProgramLeadUnit& unit, MediaTime& lastEmitted);

    // Server.
    void startTCPServer();
    void staleKillRetry();
    void onListenerState(const std::shared_ptr<ProgramListener>& listener, int state, std::error_code error);
    void onNewConnection(const Connection& connection);
    void onConnectionState(const Connection& connection, int state, std::error_code error);
    void disconnectCleanup(const Connection& connection);
    void signalReady(std::uint16_t port, std::int64_t bitrate);

    // Audio.
    void startAudioBody(bool retirementCheck);
    void enableAudioStream();
    void startSilenceGenerator();
    void stopSilenceGenerator();
    void silenceTick();
    void startDrynessWatch();
    void checkAudioDryness();
    void sendAudioPacket(const std::vector<std::uint8_t>& packet, MediaTime pts);

    std::weak_ptr<H264CompositorEncoder> weak() { return weak_from_this(); }
    static double absoluteNow();
    static MediaTime hostTimeNow();

    const Options options_;
    const int width_;
    const int height_;
    const int fps_;
    const std::int64_t configuredBitrate_;
    platform::dispatch::DispatchQueue encodeQueue_;

    // Session (compressionSession_ under stateLock_).
    std::shared_ptr<VideoCompressionSession> compressionSession_;
    std::optional<bool> sessionConstantRate_;  // encodeQueue / start
    bool constantRateRefused_ = false;
    std::atomic<std::int64_t> sessionRebuilds_{0};

    mutable std::mutex bitrateLock_;  // guards liveBitrate_
    std::optional<std::int64_t> liveBitrate_;
    mutable std::mutex halfRateLock_;  // guards the half-rate fields
    bool streamHalfRate_ = false;
    bool halfRateSkipNext_ = false;
    int framesSinceHalfRateKey_ = 0;

    mutable std::mutex stateLock_;  // guards the fields below (to the next blank comment)
    bool forceKeyframeNext_ = false;
    int framesSinceForcedKeyframe_ = 0;
    MediaTime ptsAnchor_;
    MediaTime lastPTS_;
    const std::int64_t ptsFrameDuration_;
    std::int64_t droppedFrameCount_ = 0;
    std::int64_t debugFrameCount_ = 0;
    std::optional<TimePoint> lastEncodeSubmittedAt_;
    std::optional<TimePoint> lastEncodedOutputAt_;
    std::optional<TimePoint> outputRateWindowStart_;
    std::optional<TimePoint> lastEncoderReinitAt_;
    std::optional<TimePoint> watchdogArmedAt_;
    int consecutiveEncodeErrors_ = 0;
    std::int64_t outputRateBytes_ = 0;
    TimePoint lastErrorLogTime_{};
    int suppressedErrorCount_ = 0;
    bool compositorIsFeeding_ = false;
    bool audioEnabled_ = false;
    Connection tcpConnection_;
    bool retired_ = false;
    int harnessRefusedStarts_ = 0;
    int failSubmissions_ = 0;
    bool muteOutput_ = false;
    std::int64_t sentUnits_ = 0;
    std::int64_t sendErrors_ = 0;
    //
    int runawayWindows_ = 0;  // encodeQueue only
    std::unique_ptr<platform::dispatch::DispatchTimer> outputWatchdogTimer_;  // encodeQueue only

    // Warm-up (encodeQueue only).
    std::unique_ptr<platform::dispatch::DispatchTimer> warmupTimer_;
    std::int64_t warmupFrameCount_ = 0;
    SurfaceRef warmupBlackBuffer_;

    // Transport stream, client, audio.
    std::unique_ptr<MPEGTSMuxer> tsMuxer_;
    std::unique_ptr<audio::AACStreamEncoder> aacEncoder_;
    std::shared_ptr<ProgramListener> tcpServer_;  // encodeQueue only
    int tcpServerRetryCount_ = 0;
    const int tcpServerMaxRetries_ = 5;
    std::uint16_t actualPort_;
    std::set<std::uint16_t> unbindablePorts_;
    std::unique_ptr<platform::dispatch::DispatchTimer> retryTimer_;

    // Second track.
    mutable std::mutex hevcLock_;  // guards hevcTrack_
    std::shared_ptr<HEVCStreamTrack> hevcTrack_;
    std::mutex emitOrderLock_;  // guards the three fields below; outermost lock
    MediaTime lastMainKeyframePTS_;
    struct HeldUnit {
        std::vector<std::uint8_t> data;
        MediaTime pts;
        bool isKeyframe;
        double enqueuedAt;
    };
    std::vector<HeldUnit> heldHEVC_;
    bool hevcDropUntilKeyframe_ = true;

    // Upload backlog.
    mutable std::mutex uploadLock_;  // guards the three fields below
    StreamUploadBacklog upload_;
    StreamUploadBacklog uploadHEVC_;
    std::int64_t uploadGeneration_ = 0;

    // Program lead (programLeadLock_ guards all but the last-emitted times and the spill).
    std::mutex programLeadLock_;
    std::vector<ProgramLeadUnit> programLeadUnits_;
    std::unique_ptr<platform::dispatch::DispatchTimer> programLeadTimer_;
    bool programLeadDropUntilKeyframe_ = false;
    std::int64_t programLeadEmitted_ = 0;
    bool programLeadHasHEVC_ = false;
    std::int64_t programLeadDroppedNoConn_ = 0;
    bool timelineDraining_ = false;
    std::function<void()> timelineDrainCompletion_;
    std::int64_t timelineHeldBytes_ = 0;
    std::function<void(const std::vector<std::uint8_t>&, MediaTime, bool)> programLeadTestSink_;
    MediaTime programLeadLastEmittedPTS_;      // pumps run on encodeQueue only
    MediaTime programLeadLastEmittedPTSHEVC_;  // pumps run on encodeQueue only
    TimelineSpillQueue programSpill_;

    // Audio (encodeQueue only, but lastAudioPacketAt_).
    std::unique_ptr<platform::dispatch::DispatchTimer> silenceTimer_;
    std::unique_ptr<platform::dispatch::DispatchTimer> audioDrynessTimer_;
    std::optional<MediaTime> silenceEpoch_;
    std::int64_t silenceFrameCount_ = 0;
    bool receivedRealAudio_ = false;
    int drynessRearmCount_ = 0;
    std::atomic<double> lastAudioPacketAt_{0};
};

}  // namespace video
