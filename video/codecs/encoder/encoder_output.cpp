// Encoded output: Annex-B conversion, routing to the hold or straight out,
// pairing of the second track behind the main keyframes, the upload backlog
// and the sends themselves.
#include "audio/engine/aac_stream_encoder.h"
#include "audio/engine/program_lead.h"
#include "core/services/core_services_perf_metrics.h"
#include "video/codecs/encoder/encoder_log.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/codecs/encoder/video_compression_session.h"
#include "video/codecs/mpegts/mpegts_muxer.h"
#include "video/codecs/program_server/program_listener.h"
#include "video/compositor/video_pipeline_log.h"
#include "video/planning/timeline_shift.h"

namespace video {
namespace {
std::mutex frameCountLock;  // guards frameCount
std::int64_t frameCount = 0;
std::mutex healthLock;  // guards health
H264CompositorEncoder::UploadHealth health;

std::int64_t estimatedWireBytes(std::size_t n) {
    const auto size = static_cast<std::int64_t>(n);
    return size + (size / 184) * 4 + 188;
}
}  // namespace

std::int64_t H264CompositorEncoder::encodedFrameCount() {
    std::lock_guard lock(frameCountLock);
    return frameCount;
}

H264CompositorEncoder::UploadHealth H264CompositorEncoder::uploadHealth() {
    std::lock_guard lock(healthLock);
    return health;
}

bool H264CompositorEncoder::holdActive() {
    bool held;
    {
        std::lock_guard lock(programLeadLock_);
        held = !programLeadUnits_.empty();
    }
    return held || audio::programLeadInEffect() || timelineShiftSeconds() > 0;
}

void H264CompositorEncoder::handleEncodedSample(const EncodedSample& sample) {
    Connection connection;
    {
        std::lock_guard lock(stateLock_);
        if (muteOutput_) return;
        connection = tcpConnection_;
    }
    if (!connection) {
        {
            std::lock_guard lock(stateLock_);
            droppedFrameCount_ += 1;
        }
        recordEncodeDrop();
        core::PerfMetrics::increment("encoder.output_drop");
        return;
    }
    core::PerfMetrics::increment("encoder.output");
    core::PerfMetrics::heartbeat("encoder.output");
    const bool key = isKeyframeSample(sample);
    recordPipelineEncoded(static_cast<std::int64_t>(sample.data.size()), key);
    {
        std::lock_guard lock(frameCountLock);
        frameCount += 1;
    }
    {
        std::lock_guard lock(stateLock_);
        debugFrameCount_ += 1;
        lastEncodedOutputAt_ = platform::dispatch::now();
        outputRateBytes_ += static_cast<std::int64_t>(sample.data.size());
    }
    if (!sample.dataReady) return;
    std::vector<std::uint8_t> data = annexBAccessUnit(sample, key);
    if (data.empty()) return;
    if (holdActive()) {
        enqueueProgramLead(std::move(data), sample.pts, key, VideoTrack::main);
        return;
    }
    std::lock_guard order(emitOrderLock_);
    emitMainDirect(connection, std::move(data), sample.pts, key);
}

void H264CompositorEncoder::emitMainDirect(const Connection& connection, std::vector<std::uint8_t> data, MediaTime pts,
                                           bool isKeyframe) {
    const double now = absoluteNow();
    sendMainUnit(std::move(data), pts, isKeyframe, connection);
    if (isKeyframe) lastMainKeyframePTS_ = pts;
    releaseHeldSecondTrack(connection, isKeyframe, now);
}

void H264CompositorEncoder::handleSecondTrackUnit(std::vector<std::uint8_t> data, MediaTime pts, bool isKeyframe) {
    Connection connection;
    {
        std::lock_guard lock(stateLock_);
        connection = tcpConnection_;
    }
    if (!connection) return;
    if (holdActive()) {
        enqueueProgramLead(std::move(data), pts, isKeyframe, VideoTrack::hevc);
        return;
    }
    std::lock_guard order(emitOrderLock_);
    const double now = absoluteNow();
    const bool mainKeyPending =
        isKeyframe && (!lastMainKeyframePTS_.isValid() || compare(lastMainKeyframePTS_, pts) < 0);
    if (mainKeyPending || !heldHEVC_.empty()) {
        heldHEVC_.push_back({std::move(data), pts, isKeyframe, now});
        releaseHeldSecondTrack(connection, false, now);
        return;
    }
    emitSecondTrackUnit(std::move(data), pts, isKeyframe, connection);
}

void H264CompositorEncoder::releaseHeldSecondTrack(const Connection& connection, bool mainIsKeyframe, double now) {
    if (heldHEVC_.empty()) return;
    const HeldUnit& oldest = heldHEVC_.front();
    bool release = mainIsKeyframe ||
                   (lastMainKeyframePTS_.isValid() && compare(lastMainKeyframePTS_, oldest.pts) >= 0);
    if (!release && now - oldest.enqueuedAt > 0.3) {
        core::PerfMetrics::increment("encoder.hevc_unpaired_keyframe");
        release = true;
    }
    if (!release) return;
    auto units = std::move(heldHEVC_);
    heldHEVC_.clear();
    for (auto& unit : units) emitSecondTrackUnit(std::move(unit.data), unit.pts, unit.isKeyframe, connection);
}

void H264CompositorEncoder::emitSecondTrackUnit(std::vector<std::uint8_t> data, MediaTime pts, bool isKeyframe,
                                                const Connection& connection) {
    if (hevcDropUntilKeyframe_) {
        if (!isKeyframe) return;
        hevcDropUntilKeyframe_ = false;
    }
    std::optional<HEVCStreamTrack::Kind> kind;
    {
        std::lock_guard lock(hevcLock_);
        if (hevcTrack_) kind = hevcTrack_->kind();
    }
    const auto wishes = secondTrackState();
    std::int64_t ceiling;
    if (kind == HEVCStreamTrack::Kind::hd) {
        ceiling = std::max<std::int64_t>(8'000'000, wishes.hdCopyBitrate * 7 / 6);
    } else {
        const std::int64_t base = wishes.hevcBitrate > 0 ? wishes.hevcBitrate : effectiveBitrate();
        ceiling = static_cast<std::int64_t>(1.25 * static_cast<double>(base));
    }
    StreamUploadBacklog::Decision decision;
    {
        std::lock_guard lock(uploadLock_);
        decision = uploadHEVC_.decideVideo(estimatedWireBytes(data.size()), isKeyframe, ceiling);
    }
    if (!decision.send) {
        core::PerfMetrics::increment("encoder.hevc_upload_drop");
        if (decision.requestKeyframe) {
            std::lock_guard lock(stateLock_);
            forceKeyframeNext_ = true;
        }
        return;
    }
    auto bytes = tsMuxer_->muxHEVC(data, pts, isKeyframe);
    if (bytes.empty()) return;
    sendBytes(connection, std::move(bytes), false, true);
}

void H264CompositorEncoder::sendMainUnit(std::vector<std::uint8_t> data, MediaTime pts, bool isKeyframe,
                                         const Connection& connection) {
    const std::int64_t estimate = estimatedWireBytes(data.size());
    const std::int64_t ceiling = ceilingBitrate();
    bool wasDropping;
    StreamUploadBacklog::Decision decision;
    StreamUploadBacklog copy;
    {
        std::lock_guard lock(uploadLock_);
        wasDropping = upload_.dropping;
        decision = upload_.decideVideo(estimate, isKeyframe, ceiling);
        copy = upload_;
    }
    if (!decision.send) {
        noteMainUploadDrop(copy, !wasDropping, decision.requestKeyframe);
        return;
    }
    if (wasDropping)
        encoderlog::out(encoderlog::format("Upload caught up: resumed on a keyframe (%d video frame(s), %.1f MB dropped "
                                           "this connection)",
                                           static_cast<int>(copy.droppedUnits),
                                           static_cast<double>(copy.droppedBytes) / 1048576.0),
                        Log::Level::info);
    auto bytes = tsMuxer_->muxVideo(data, pts, isKeyframe);
    {
        // Audio counts from the same origin as video.
        std::lock_guard lock(stateLock_);
        const auto start = tsMuxer_->startTime();
        if (start && audioEnabled_ && !aacEncoder_->startTimeInitialized()) aacEncoder_->setStartTime(*start);
    }
    sendBytes(connection, std::move(bytes), true, true);
}

void H264CompositorEncoder::sendBytes(const Connection& connection, std::vector<std::uint8_t> bytes, bool mainBacklog,
                                      bool video) {
    if (bytes.empty() || !connection) return;
    const auto length = static_cast<std::int64_t>(bytes.size());
    std::int64_t generation;
    {
        std::lock_guard lock(uploadLock_);
        StreamUploadBacklog& backlog = mainBacklog ? upload_ : uploadHEVC_;
        backlog.pendingBytes += length;
        backlog.peakPendingBytes = std::max(backlog.peakPendingBytes, backlog.pendingBytes);
        generation = uploadGeneration_;
        if (mainBacklog) refreshUploadHealth();
    }
    auto weakSelf = weak();
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    connection->send(shared, [weakSelf, length, generation, mainBacklog, video,
                              connection](std::optional<std::error_code> error) {
        auto self = weakSelf.lock();
        if (!self) return;
        recordPipelineSend(length, error.has_value());
        if (mainBacklog) {
            self->mainSendCompleted(length, generation);
        } else {
            std::lock_guard lock(self->uploadLock_);
            if (generation == self->uploadGeneration_)
                self->uploadHEVC_.pendingBytes = std::max<std::int64_t>(0, self->uploadHEVC_.pendingBytes - length);
        }
        if (!error) {
            std::lock_guard lock(self->stateLock_);
            self->sentUnits_ += 1;
            return;
        }
        self->handleSendError(connection, *error, video);
    });
}

void H264CompositorEncoder::handleSendError(const Connection& connection, std::error_code error, bool logLine) {
    Connection taken;
    {
        std::lock_guard lock(stateLock_);
        sendErrors_ += 1;
        const auto now = platform::dispatch::now();
        if (!logLine) {
            suppressedErrorCount_ += 1;
        } else if (now - lastErrorLogTime_ >= std::chrono::seconds(1)) {
            const int suppressed = suppressedErrorCount_;
            suppressedErrorCount_ = 0;
            lastErrorLogTime_ = now;
            std::string line = "MPEG-TS send error: " + error.message();
            if (suppressed >= 1) line += " (" + std::to_string(suppressed) + " errors suppressed)";
            encoderlog::out(line, Log::Level::warning);
        } else {
            suppressedErrorCount_ += 1;
        }
        // Only the connection the failed send went to is dropped.
        if (tcpConnection_ == connection) taken = std::move(tcpConnection_);
    }
    if (taken) taken->cancel();
}

void H264CompositorEncoder::mainSendCompleted(std::int64_t length, std::int64_t generation) {
    std::lock_guard lock(uploadLock_);
    if (generation != uploadGeneration_) return;
    upload_.pendingBytes = std::max<std::int64_t>(0, upload_.pendingBytes - length);
    refreshUploadHealth();
    std::lock_guard healthGuard(healthLock);
    health.lastDrainAt = absoluteNow();
    health.noDrainYet = false;
}

void H264CompositorEncoder::resetUploadBacklogs() {
    std::lock_guard lock(uploadLock_);
    upload_ = {};
    uploadHEVC_ = {};
    uploadGeneration_ += 1;
    refreshUploadHealth();
}

void H264CompositorEncoder::refreshUploadHealth() {
    const std::int64_t ceiling = ceilingBitrate();
    const double lag = ceiling > 0 ? static_cast<double>(upload_.pendingBytes) * 8 / static_cast<double>(ceiling) : 0;
    std::lock_guard lock(healthLock);
    health.lagSeconds = lag;
    health.dropping = upload_.dropping;
    const bool healthyNow = lag <= 0.5 && !upload_.dropping;
    if (healthyNow) {
        health.behindSince = 0;
        health.healthy = true;
    } else if (health.healthy) {
        health.behindSince = absoluteNow();
        health.healthy = false;
    }
    health.peakLagSeconds = std::max(health.peakLagSeconds, lag);
}

void H264CompositorEncoder::noteMainUploadDrop(const StreamUploadBacklog& backlog, bool newEpisode,
                                               bool keyframeRequest) {
    {
        std::lock_guard lock(healthLock);
        health.droppedUnits += 1;
        if (newEpisode) health.dropEpisodes += 1;
    }
    {
        std::lock_guard lock(uploadLock_);
        refreshUploadHealth();
    }
    if (newEpisode) {
        const std::int64_t ceiling = ceilingBitrate();
        const double seconds =
            ceiling > 0 ? static_cast<double>(backlog.pendingBytes) * 8 / static_cast<double>(ceiling) : 0;
        encoderlog::out(encoderlog::format("⚠️ Upload can't keep up: %.1f s of stream waiting for FFmpeg (%.1f MB) — "
                                           "dropping video until the backlog drains and a keyframe comes (episode %d "
                                           "this connection)",
                                           seconds, static_cast<double>(backlog.pendingBytes) / 1048576.0,
                                           static_cast<int>(backlog.episodes)),
                        Log::Level::warning);
        core::PerfMetrics::increment("encoder.upload_drop_episode");
    }
    if (keyframeRequest) {
        std::lock_guard lock(stateLock_);
        forceKeyframeNext_ = true;
    }
}

}  // namespace video
