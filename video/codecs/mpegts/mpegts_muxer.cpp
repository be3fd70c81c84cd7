#include "video/codecs/mpegts/mpegts_muxer.h"

#include <cstdio>
#include <string>

#include "core/services/log.h"
#include "video/codecs/mpegts/pes_packetizer.h"

namespace video {
namespace {

constexpr std::string_view kEncStage = " ENC   │ ";

void warn(const std::string& message) {
    Log::write(Log::video, std::string(kEncStage) + message, Log::Level::warning);
}

bool isFirstOrHundredth(std::uint64_t count) { return count == 1 || count % 100 == 0; }

}  // namespace

void MPEGTSMuxer::reset() {
    std::lock_guard mux(muxLock_);
    {
        std::lock_guard start(startTimeLock_);
        startTime_.reset();
    }
    patCC_ = pmtCC_ = videoCC_ = audioCC_ = hevcCC_ = 0;
    audioEnabled_ = false;
    lastPCRPTS_ = lastVideoPTS_ = lastAudioPTS_ = lastHEVCPTS_ = 0;
    epochUnderrunCount_ = audioNudgeCount_ = 0;
    epochMismatchLogged_ = false;
}

void MPEGTSMuxer::enableAudio() {
    {
        std::lock_guard mux(muxLock_);
        audioEnabled_ = true;
    }
    Log::write(Log::video, " MPEG-TS: Audio stream enabled", Log::Level::info);
}

bool MPEGTSMuxer::audioEnabled() const {
    std::lock_guard mux(muxLock_);
    return audioEnabled_;
}

void MPEGTSMuxer::setSecondTrack(bool enabled, std::uint8_t streamType) {
    std::lock_guard mux(muxLock_);
    if (enabled == hevcEnabled_ && (!enabled || streamType == secondTrackStreamType_)) return;
    hevcEnabled_ = enabled;
    secondTrackStreamType_ = streamType;
    pmtVersion_ = static_cast<std::uint8_t>((pmtVersion_ + 1) % 32);
    lastHEVCPTS_ = 0;
}

bool MPEGTSMuxer::hevcEnabled() const {
    std::lock_guard mux(muxLock_);
    return hevcEnabled_;
}

std::uint8_t MPEGTSMuxer::secondTrackStreamType() const {
    std::lock_guard mux(muxLock_);
    return secondTrackStreamType_;
}

std::uint8_t MPEGTSMuxer::pmtVersion() const {
    std::lock_guard mux(muxLock_);
    return pmtVersion_;
}

std::optional<MediaTime> MPEGTSMuxer::startTime() const {
    std::lock_guard start(startTimeLock_);
    return startTime_;
}

std::uint64_t MPEGTSMuxer::epochUnderrunCount() const {
    std::lock_guard mux(muxLock_);
    return epochUnderrunCount_;
}

std::uint64_t MPEGTSMuxer::audioNudgeCount() const {
    std::lock_guard mux(muxLock_);
    return audioNudgeCount_;
}

MPEGTSMuxer::Bytes MPEGTSMuxer::muxVideo(std::span<const std::uint8_t> accessUnit,
                                         MediaTime time, bool isKeyframe) {
    std::lock_guard mux(muxLock_);
    return muxVideoTrack(accessUnit, time, isKeyframe, TSTrack::video);
}

MPEGTSMuxer::Bytes MPEGTSMuxer::muxHEVC(std::span<const std::uint8_t> accessUnit,
                                        MediaTime time, bool isKeyframe) {
    std::lock_guard mux(muxLock_);
    if (!hevcEnabled_) return {};
    return muxVideoTrack(accessUnit, time, isKeyframe, TSTrack::hevc);
}

MPEGTSMuxer::Bytes MPEGTSMuxer::muxVideoTrack(std::span<const std::uint8_t> accessUnit,
                                              MediaTime time, bool isKeyframe, TSTrack track) {
    Bytes out;
    anchorEpoch(time, false);
    const std::uint64_t t = convertToPTS(time, track);
    if (isKeyframe) appendTables(out);

    const bool main = track == TSTrack::video;
    std::uint8_t header[ts::kVideoPesHeaderSize];
    ts::writeVideoPesHeader(header, main ? 0xE0 : 0xE1, t);

    std::optional<std::uint64_t> pcr;
    if (main && (lastPCRPTS_ == 0 || isKeyframe ||
                 (t >= lastPCRPTS_ && t - lastPCRPTS_ >= kPcrInterval))) {
        lastPCRPTS_ = t;
        pcr = t;
    }
    ts::appendPesPackets(out, main ? VIDEO_PID : HEVC_PID, main ? videoCC_ : hevcCC_, header,
                         accessUnit, pcr);
    return out;
}

MPEGTSMuxer::Bytes MPEGTSMuxer::muxAudio(std::span<const std::uint8_t> adtsFrame,
                                         MediaTime time) {
    std::lock_guard mux(muxLock_);
    if (!audioEnabled_) return {};
    anchorEpoch(time, true);
    const std::uint64_t t = convertToPTS(time, TSTrack::audio);
    std::uint8_t header[ts::kVideoPesHeaderSize];
    ts::writeAudioPesHeader(header, adtsFrame.size(), t);
    Bytes out;
    ts::appendPesPackets(out, AUDIO_PID, audioCC_, header, adtsFrame, std::nullopt);
    return out;
}

void MPEGTSMuxer::appendTables(Bytes& out) {
    const ts::Packet pat = ts::patPacket(patCC_);
    patCC_ = static_cast<std::uint8_t>((patCC_ + 1) & 0x0F);
    const ts::Packet pmt = ts::pmtPacket(
        pmtCC_, {pmtVersion_, audioEnabled_, hevcEnabled_, secondTrackStreamType_});
    pmtCC_ = static_cast<std::uint8_t>((pmtCC_ + 1) & 0x0F);
    out.insert(out.end(), pat.begin(), pat.end());
    out.insert(out.end(), pmt.begin(), pmt.end());
}

void MPEGTSMuxer::anchorEpoch(MediaTime time, bool isAudio) {
    std::lock_guard start(startTimeLock_);
    if (!startTime_) {
        // An invalid time would make every later timestamp of the connection
        // unconvertible: it never becomes the epoch (convertToPTS clamps it).
        if (time.isValid()) startTime_ = time;
        return;
    }
    if (!time.isValid() || compare(time, *startTime_) >= 0) return;
    const auto behindMs = differenceInTicks(*startTime_, time, 1000);
    const double d = behindMs ? static_cast<double>(*behindMs) : 0.0;
    if (d > 500 && !epochMismatchLogged_) {
        epochMismatchLogged_ = true;
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.0f", d);
        warn(std::string("⚠️ MPEGTSMuxer: first ") + (isAudio ? "audio" : "video") +
             " packet precedes the epoch by " + ms +
             "ms — the audio and video timelines are not anchored to the same clock (they "
             "should be within a frame). Clamping; see convertToPTS.");
    }
}

std::uint64_t MPEGTSMuxer::convertToPTS(MediaTime time, TSTrack track) {
    std::optional<MediaTime> epoch;
    {
        std::lock_guard start(startTimeLock_);
        epoch = startTime_;
    }
    if (!epoch) return 0;

    std::uint64_t t = 0;
    const auto ticks = differenceInTicks(time, *epoch, TS_CLOCK);
    if (!ticks || *ticks < 0) {
        ++epochUnderrunCount_;
        if (isFirstOrHundredth(epochUnderrunCount_)) {
            warn(std::string("⚠️ MPEGTSMuxer: ") + (track == TSTrack::audio ? "audio" : "video") +
                 " timestamp precedes muxer epoch (#" + std::to_string(epochUnderrunCount_) +
                 ") — clamped. Relative A/V offset is now wrong by the underrun.");
        }
    } else {
        t = static_cast<std::uint64_t>(*ticks);
    }

    std::uint64_t& last = track == TSTrack::audio ? lastAudioPTS_
                          : track == TSTrack::hevc ? lastHEVCPTS_
                                                    : lastVideoPTS_;
    if (last != 0 && last >= t) {
        if (track == TSTrack::audio) {
            t = last + kAudioFrameTicks;
            ++audioNudgeCount_;
            if (isFirstOrHundredth(audioNudgeCount_)) {
                warn("⚠️ MPEGTSMuxer: audio PTS collision #" + std::to_string(audioNudgeCount_) +
                     " — nudged one AAC frame (" + std::to_string(kAudioFrameTicks) + " ticks)");
            }
        } else {
            t = last + 1;
        }
    }
    last = t;
    return t;
}

}  // namespace video
