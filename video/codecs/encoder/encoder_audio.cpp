// Embedded program audio: the mixer's PCM through the AAC encoder into the
// transport stream, with digital silence at the real-time rate whenever real
// audio is not flowing, and a dryness watch that re-arms the silence.
#include <cmath>

#include "audio/engine/aac_stream_encoder.h"
#include "platform/dispatch/dispatch_timer.h"
#include "video/codecs/encoder/encoder_log.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/codecs/mpegts/mpegts_muxer.h"
#include "video/codecs/program_server/program_listener.h"

namespace video {

void H264CompositorEncoder::startAudio() {
    if (retireDisabled()) {
        startAudioBody(false);
        return;
    }
    encodeQueue_.sync([this] { startAudioBody(true); });  // runs at once when already on the queue
}

void H264CompositorEncoder::startAudioBody(bool retirementCheck) {
    {
        std::unique_lock lock(stateLock_);
        if (retirementCheck && retired_) {
            harnessRefusedStarts_ += 1;
            lock.unlock();
            encoderlog::enc("startAudio refused — encoder already retired (stop() ran); the owner builds a new one",
                            Log::Level::warning);
            return;
        }
        if (audioEnabled_) return;
    }
    if (!aacEncoder_->start()) return;
    if (!aacEncoder_->startTimeInitialized()) aacEncoder_->setStartTime(hostTimeNow());
    enableAudioStream();
    startSilenceGenerator();
    startDrynessWatch();
    encoderlog::enc("Audio enabled (embedded in MPEG-TS)", Log::Level::info);
}

void H264CompositorEncoder::enableAudioStream() {
    {
        std::lock_guard lock(stateLock_);
        audioEnabled_ = true;
    }
    tsMuxer_->enableAudio();
    Log::write(Log::video, " MPEG-TS: Audio stream enabled", Log::Level::info);
    auto weakSelf = weak();
    aacEncoder_->setOnEncodedPacket([weakSelf](const std::vector<std::uint8_t>& packet, MediaTime pts) {
        if (auto self = weakSelf.lock()) self->sendAudioPacket(packet, pts);
    });
}

void H264CompositorEncoder::audioTapFallback() {
    auto weakSelf = weak();
    encodeQueue_.async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        bool enabled, retired;
        {
            std::lock_guard lock(self->stateLock_);
            enabled = self->audioEnabled_;
            retired = self->retired_;
        }
        if (retired) return;
        if (enabled) {
            if (!self->receivedRealAudio_ && !self->silenceTimer_) {
                encoderlog::enc("No real audio after timeout — re-arming silence generator", Log::Level::warning);
                self->startSilenceGenerator();
            }
            return;
        }
        encoderlog::enc("Audio tap failed — starting audio with silence fallback", Log::Level::warning);
        if (!self->aacEncoder_->start()) return;
        self->enableAudioStream();
        self->startSilenceGenerator();
        encoderlog::enc("Audio enabled with silence fallback (embedded in MPEG-TS)", Log::Level::info);
    });
}

void H264CompositorEncoder::sceneDidSwitch() {
    auto weakSelf = weak();
    encodeQueue_.async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->stateLock_);
            if (!self->audioEnabled_) return;
        }
        encoderlog::enc("Scene switch: re-arming silence generator to bridge tap gap", Log::Level::info);
        if (self->silenceTimer_) self->silenceTimer_->cancel();
        self->silenceTimer_.reset();
        self->receivedRealAudio_ = false;
        self->startSilenceGenerator();
    });
}

void H264CompositorEncoder::feedAudio(const audio::PCMBuffer& buffer, MediaTime hostTime) {
    {
        std::lock_guard lock(stateLock_);
        if (!audioEnabled_) return;
    }
    auto weakSelf = weak();
    encodeQueue_.async([weakSelf, buffer, hostTime] {
        auto self = weakSelf.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->stateLock_);
            if (!self->audioEnabled_) return;
        }
        if (!self->receivedRealAudio_) {
            self->receivedRealAudio_ = true;
            self->stopSilenceGenerator();
        }
        self->aacEncoder_->append(buffer, hostTime);
    });
}

void H264CompositorEncoder::stopAudio() {
    auto body = [this] {
        {
            std::lock_guard lock(stateLock_);
            audioEnabled_ = false;
        }
        stopSilenceGenerator();
        if (audioDrynessTimer_) audioDrynessTimer_->cancel();
        audioDrynessTimer_.reset();
        receivedRealAudio_ = false;
        silenceFrameCount_ = 0;
        aacEncoder_->stop();
    };
    encodeQueue_.sync(body);
}

void H264CompositorEncoder::startSilenceGenerator() {
    if (silenceTimer_) return;
    receivedRealAudio_ = false;
    silenceEpoch_.reset();
    silenceFrameCount_ = 0;
    auto weakSelf = weak();
    silenceTimer_ = std::make_unique<platform::dispatch::DispatchTimer>(encodeQueue_, [weakSelf] {
        if (auto self = weakSelf.lock()) self->silenceTick();
    });
    silenceTimer_->schedule(platform::dispatch::Duration::zero(), std::chrono::milliseconds(21));
    encoderlog::enc("Silence generator started", Log::Level::info);
}

void H264CompositorEncoder::stopSilenceGenerator() {
    if (silenceTimer_) silenceTimer_->cancel();
    silenceTimer_.reset();
    aacEncoder_->discardPartialTail();
    if (receivedRealAudio_)
        encoderlog::enc("Silence generator stopped — real audio active (ring drained)", Log::Level::info);
}

void H264CompositorEncoder::silenceTick() {
    bool enabled;
    {
        std::lock_guard lock(stateLock_);
        enabled = audioEnabled_;
    }
    if (enabled && !receivedRealAudio_) {
        const MediaTime now = hostTimeNow();
        if (!silenceEpoch_) {
            silenceEpoch_ = now;
            return;
        }
        const auto elapsedNs = differenceInTicks(now, *silenceEpoch_, 1'000'000'000).value_or(0);
        const std::int64_t due = static_cast<std::int64_t>(
            std::floor(static_cast<double>(elapsedNs) / 1e9 * 48000.0 / 1024.0));
        const std::int64_t missing = due - silenceFrameCount_;
        if (missing <= 0) return;
        std::int64_t count;
        if (missing >= 95) {
            silenceFrameCount_ = due - 8;
            count = 8;
        } else {
            count = std::min<std::int64_t>(missing, 8);
        }
        const auto silence = audio::PCMBuffer::silence(1024, 2, 48000);
        for (std::int64_t i = 0; i < count; ++i) {
            aacEncoder_->append(silence, now);
            silenceFrameCount_ += 1;
        }
    } else if (receivedRealAudio_) {
        stopSilenceGenerator();
    }
}

void H264CompositorEncoder::startDrynessWatch() {
    if (audioDrynessTimer_) return;
    lastAudioPacketAt_ = absoluteNow();
    auto weakSelf = weak();
    audioDrynessTimer_ = std::make_unique<platform::dispatch::DispatchTimer>(encodeQueue_, [weakSelf] {
        if (auto self = weakSelf.lock()) self->checkAudioDryness();
    });
    audioDrynessTimer_->schedule(std::chrono::milliseconds(500), std::chrono::milliseconds(100));
}

void H264CompositorEncoder::checkAudioDryness() {
    {
        std::lock_guard lock(stateLock_);
        if (!audioEnabled_) return;
    }
    if (silenceTimer_) return;
    const double dry = absoluteNow() - lastAudioPacketAt_.load();
    if (dry > 0.25) {
        drynessRearmCount_ += 1;
        encoderlog::enc(encoderlog::format("🚨 PID 0x0101 dry for %.0fms — re-arming silence generator (#%d). Audio "
                                           "pump stalled without a scene switch; without this the broadcast would "
                                           "lose audio permanently.",
                                           dry * 1000, drynessRearmCount_),
                        Log::Level::warning);
        startSilenceGenerator();
    }
}

void H264CompositorEncoder::sendAudioPacket(const std::vector<std::uint8_t>& packet, MediaTime pts) {
    lastAudioPacketAt_ = absoluteNow();
    Connection connection;
    {
        std::lock_guard lock(stateLock_);
        connection = tcpConnection_;
    }
    if (!connection) return;
    auto bytes = tsMuxer_->muxAudio(packet, pts);  // empty while the muxer's audio is off
    if (bytes.empty()) return;
    sendBytes(connection, std::move(bytes), true, false);
}

}  // namespace video
