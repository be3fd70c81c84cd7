// The program-lead hold: encoded video held back by the caster lead and the
// timeline shift, re-stamped later by exactly the time it was held, spilled
// to disk while a shift holds minutes of it, dumped or drained on command.
// Every pump runs on the encoder queue, so batches never interleave.
#include <cmath>

#include "audio/engine/program_lead.h"
#include "platform/dispatch/dispatch_timer.h"
#include "video/codecs/encoder/encoder_log.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/planning/timeline_shift.h"

namespace video {

void H264CompositorEncoder::enqueueProgramLead(std::vector<std::uint8_t> data, MediaTime pts, bool isKeyframe,
                                               VideoTrack track) {
    const double shift = timelineShiftSeconds();
    const double lead = audio::programLeadSeconds();
    bool timerExists;
    {
        std::lock_guard lock(programLeadLock_);
        if (timelineDraining_) return;
        ProgramLeadUnit unit;
        unit.byteCount = static_cast<std::int64_t>(data.size());
        if (shift > 0) {
            if (auto token = programSpill_.append(data)) unit.spill = *token;
        }
        if (!unit.spill) unit.data = std::move(data);
        unit.pts = pts;
        unit.isKeyframe = isKeyframe;
        unit.enqueuedAt = absoluteNow();
        unit.lead = shift + lead;
        unit.track = track;
        programLeadUnits_.push_back(std::move(unit));
        timelineHeldBytes_ += programLeadUnits_.back().byteCount;
        if (track == VideoTrack::hevc) programLeadHasHEVC_ = true;
        std::size_t cap = static_cast<std::size_t>(std::trunc(60 * 3 * (shift + lead))) + 30;
        if (programLeadHasHEVC_) cap *= 2;
        if (programLeadUnits_.size() > cap) {
            const std::size_t excess = programLeadUnits_.size() - cap;
            for (std::size_t i = 0; i < excess; ++i) {
                timelineHeldBytes_ -= programLeadUnits_[i].byteCount;
                if (programLeadUnits_[i].spill) programSpill_.release(*programLeadUnits_[i].spill);
            }
            programLeadUnits_.erase(programLeadUnits_.begin(), programLeadUnits_.begin() + static_cast<std::ptrdiff_t>(excess));
        }
        timerExists = programLeadTimer_ != nullptr;
    }
    if (!timerExists) startProgramLeadTimer();
    auto weakSelf = weak();
    encodeQueue_.async([weakSelf] {
        if (auto self = weakSelf.lock()) self->pumpProgramLead();
    });
}

void H264CompositorEncoder::startProgramLeadTimer() {
    platform::dispatch::DispatchTimer* timer = nullptr;
    {
        std::lock_guard lock(programLeadLock_);
        if (programLeadTimer_) return;
        auto weakSelf = weak();
        programLeadTimer_ = std::make_unique<platform::dispatch::DispatchTimer>(encodeQueue_, [weakSelf] {
            if (auto self = weakSelf.lock()) self->pumpProgramLead();
        });
        timer = programLeadTimer_.get();
        timer->schedule(std::chrono::milliseconds(5), std::chrono::milliseconds(5));
    }
    encoderlog::enc(encoderlog::format("Program lead active: video held %.2f s (caster lead)",
                                       audio::programLeadSeconds()),
                    Log::Level::info);
}

MediaTime H264CompositorEncoder::leadOutputTime(const ProgramLeadUnit& unit, MediaTime& lastEmitted) {
    // pts + lead (in whole microseconds), exact on a 9 MHz scale that holds
    // both the 90 kHz grid and microseconds.
    constexpr std::int32_t kScale = 9'000'000;
    const std::int64_t leadMicros = std::llround(unit.lead * 1'000'000);
    const __int128 ptsTicks = static_cast<__int128>(unit.pts.value) * kScale / unit.pts.timescale;
    MediaTime out = MediaTime::make(static_cast<std::int64_t>(ptsTicks + static_cast<__int128>(leadMicros) * 9), kScale);
    if (lastEmitted.isValid() && compare(out, lastEmitted) <= 0)
        out = MediaTime::make(lastEmitted.value + kScale / 60, kScale);  // lastEmitted is on this scale
    lastEmitted = out;
    return out;
}

void H264CompositorEncoder::pumpProgramLead() {
    const double now = absoluteNow();
    std::vector<ProgramLeadUnit> taken;
    std::function<void()> completion;
    {
        std::lock_guard lock(programLeadLock_);
        std::size_t count = 0;
        while (count < programLeadUnits_.size() && now - programLeadUnits_[count].enqueuedAt >= programLeadUnits_[count].lead)
            ++count;
        for (std::size_t i = 0; i < count; ++i) {
            timelineHeldBytes_ -= programLeadUnits_[i].byteCount;
            taken.push_back(std::move(programLeadUnits_[i]));
        }
        programLeadUnits_.erase(programLeadUnits_.begin(), programLeadUnits_.begin() + static_cast<std::ptrdiff_t>(count));
        if (timelineDraining_ && programLeadUnits_.empty() && timelineDrainCompletion_) {
            completion = std::move(timelineDrainCompletion_);
            timelineDrainCompletion_ = nullptr;
        }
    }
    if (taken.empty()) {
        if (completion) {
            encoderlog::enc("Timeline shift: drain complete — held queue empty", Log::Level::info);
            completion();
        }
        return;
    }
    Connection connection;
    std::function<void(const std::vector<std::uint8_t>&, MediaTime, bool)> sink;
    {
        std::lock_guard lock(stateLock_);
        connection = tcpConnection_;
    }
    {
        std::lock_guard lock(programLeadLock_);
        sink = programLeadTestSink_;
    }
    for (auto& unit : taken) {
        if (!connection && !sink) {
            {
                std::lock_guard lock(programLeadLock_);
                programLeadDroppedNoConn_ += 1;
            }
            if (unit.spill) programSpill_.release(*unit.spill);
            continue;
        }
        auto bytesOf = [this](ProgramLeadUnit& u) -> std::optional<std::vector<std::uint8_t>> {
            if (u.data) return std::move(*u.data);
            return programSpill_.read(*u.spill);
        };
        if (unit.track == VideoTrack::hevc) {
            const MediaTime out = leadOutputTime(unit, programLeadLastEmittedPTSHEVC_);
            auto bytes = bytesOf(unit);
            if (!bytes || sink) continue;
            std::lock_guard order(emitOrderLock_);
            const bool mainKeyPending =
                unit.isKeyframe && (!lastMainKeyframePTS_.isValid() || compare(out, lastMainKeyframePTS_) > 0);
            if (mainKeyPending || !heldHEVC_.empty()) {
                const double t = absoluteNow();
                heldHEVC_.push_back({std::move(*bytes), out, unit.isKeyframe, t});
                releaseHeldSecondTrack(connection, false, t);
            } else {
                emitSecondTrackUnit(std::move(*bytes), out, unit.isKeyframe, connection);
            }
            continue;
        }
        std::int64_t n;
        {
            std::lock_guard lock(programLeadLock_);
            if (programLeadDropUntilKeyframe_) {
                if (!unit.isKeyframe) {
                    if (unit.spill) programSpill_.release(*unit.spill);
                    continue;
                }
                programLeadDropUntilKeyframe_ = false;
            }
            n = ++programLeadEmitted_;
        }
        const MediaTime out = leadOutputTime(unit, programLeadLastEmittedPTS_);
        auto bytes = bytesOf(unit);
        if (!bytes) continue;
        if (sink) {
            sink(*bytes, out, unit.isKeyframe);
        } else {
            std::lock_guard order(emitOrderLock_);
            const double t = absoluteNow();
            sendMainUnit(std::move(*bytes), out, unit.isKeyframe, connection);
            if (unit.isKeyframe) lastMainKeyframePTS_ = out;
            releaseHeldSecondTrack(connection, unit.isKeyframe, t);
        }
        if (n == 1 || n % 3600 == 0)
            encoderlog::enc(encoderlog::format("Program lead: emitted #%lld held %.2fs (pts +%.2fs, key=%s)",
                                               static_cast<long long>(n), absoluteNow() - unit.enqueuedAt, unit.lead,
                                               unit.isKeyframe ? "true" : "false"),
                            Log::Level::info);
    }
    if (completion) {
        encoderlog::enc("Timeline shift: drain complete — final " + std::to_string(taken.size()) +
                            " unit(s) emitted",
                        Log::Level::info);
        completion();
    }
}

void H264CompositorEncoder::dropProgramLeadOnNewConnection() {
    std::size_t count;
    {
        std::lock_guard lock(programLeadLock_);
        count = programLeadUnits_.size();
        for (const auto& unit : programLeadUnits_)
            if (unit.spill) programSpill_.release(*unit.spill);
        programLeadUnits_.clear();
        timelineHeldBytes_ = 0;
        programLeadDropUntilKeyframe_ = true;
    }
    encodeQueue_.sync([this] {
        programLeadLastEmittedPTS_ = MediaTime{};
        programLeadLastEmittedPTSHEVC_ = MediaTime{};
    });
    {
        std::lock_guard order(emitOrderLock_);
        heldHEVC_.clear();
        lastMainKeyframePTS_ = MediaTime{};
        hevcDropUntilKeyframe_ = true;
    }
    if (count > 0)
        encoderlog::enc("Program lead: dropped " + std::to_string(count) + " held unit(s) on new connection",
                        Log::Level::info);
}

void H264CompositorEncoder::resetProgramLead() {
    std::function<void()> completion;
    std::unique_ptr<platform::dispatch::DispatchTimer> timer;
    {
        std::lock_guard lock(programLeadLock_);
        timer = std::move(programLeadTimer_);
        programLeadUnits_.clear();
        timelineHeldBytes_ = 0;
        programLeadHasHEVC_ = false;
        timelineDraining_ = false;
        completion = std::move(timelineDrainCompletion_);
        timelineDrainCompletion_ = nullptr;
    }
    if (timer) timer->cancel();
    encodeQueue_.sync([this] {
        programLeadLastEmittedPTS_ = MediaTime{};
        programLeadLastEmittedPTSHEVC_ = MediaTime{};
    });
    programSpill_.reset();
    if (completion) completion();
}

std::int64_t H264CompositorEncoder::dumpTimeline() {
    std::int64_t bytes = 0;
    std::size_t count;
    {
        std::lock_guard lock(programLeadLock_);
        count = programLeadUnits_.size();
        for (const auto& unit : programLeadUnits_) {
            bytes += unit.byteCount;
            if (unit.spill) programSpill_.release(*unit.spill);
        }
        programLeadUnits_.clear();
        timelineHeldBytes_ = 0;
        programLeadDropUntilKeyframe_ = true;
    }
    {
        std::lock_guard order(emitOrderLock_);
        heldHEVC_.clear();
        hevcDropUntilKeyframe_ = true;
    }
    {
        std::lock_guard lock(stateLock_);
        forceKeyframeNext_ = true;
    }
    encoderlog::enc("Timeline shift: DUMPED " + std::to_string(count) + " held unit(s), " +
                        std::to_string(bytes / 1048576) + " MB",
                    Log::Level::info);
    return bytes;
}

double H264CompositorEncoder::timelineSecondsLeft() {
    std::lock_guard lock(programLeadLock_);
    if (programLeadUnits_.empty()) return 0;
    const auto& newest = programLeadUnits_.back();
    return std::max(0.0, newest.lead - (absoluteNow() - newest.enqueuedAt));
}

std::pair<std::int64_t, double> H264CompositorEncoder::timelineStatus() {
    std::lock_guard lock(programLeadLock_);
    if (programLeadUnits_.empty()) return {0, 0};
    const auto& newest = programLeadUnits_.back();
    return {timelineHeldBytes_, std::max(0.0, newest.lead - (absoluteNow() - newest.enqueuedAt))};
}

void H264CompositorEncoder::beginTimelineDrain(std::function<void()> completion) {
    std::size_t count;
    {
        std::unique_lock lock(programLeadLock_);
        if (timelineDraining_) {
            lock.unlock();
            if (completion) completion();
            return;
        }
        timelineDraining_ = true;
        count = programLeadUnits_.size();
        if (count > 0) timelineDrainCompletion_ = std::move(completion);
    }
    encoderlog::enc("Timeline shift: draining " + std::to_string(count) + " held unit(s) to end the stream",
                    Log::Level::info);
    if (count == 0 && completion) completion();
}

void H264CompositorEncoder::setProgramLeadTestSink(
    std::function<void(const std::vector<std::uint8_t>&, MediaTime, bool)> sink) {
    std::lock_guard lock(programLeadLock_);
    programLeadTestSink_ = std::move(sink);
}

}  // namespace video
