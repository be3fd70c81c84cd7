#pragma once
// The program stream muxer: main H.264 video, an optional second video track
// and ADTS AAC audio in one single-program MPEG-2 transport stream. Each call
// takes one access unit or audio frame and returns whole 188-byte packets;
// the muxer neither queues nor sends. All operations are thread-safe.
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "video/codecs/mpegts/media_time.h"
#include "video/codecs/mpegts/ts_tables.h"

namespace video {

class MPEGTSMuxer {
public:
    static constexpr std::int64_t TS_PACKET_SIZE = 188;
    static constexpr std::uint8_t TS_SYNC_BYTE = ts::kSyncByte;
    static constexpr std::uint16_t PAT_PID = ts::kPatPid;
    static constexpr std::uint16_t PMT_PID = ts::kPmtPid;
    static constexpr std::uint16_t VIDEO_PID = ts::kVideoPid;
    static constexpr std::uint16_t AUDIO_PID = ts::kAudioPid;
    static constexpr std::uint16_t HEVC_PID = ts::kSecondTrackPid;
    static constexpr std::int64_t TS_CLOCK = 90000;

    // One AAC frame (1024 samples at 48 kHz) in 90 kHz ticks.
    static constexpr std::uint64_t kAudioFrameTicks = 1920;
    // PCR spacing on the video PID: 30 ms.
    static constexpr std::uint64_t kPcrInterval = 2700;

    enum class TSTrack { video, hevc, audio };
    using Bytes = std::vector<std::uint8_t>;

    MPEGTSMuxer() = default;
    MPEGTSMuxer(const MPEGTSMuxer&) = delete;
    MPEGTSMuxer& operator=(const MPEGTSMuxer&) = delete;

    // Forgets the epoch and all per-connection state; keeps the PMT version
    // and the second track's listing.
    void reset();

    // Lists the audio stream in the PMT and lets muxAudio emit packets, until
    // the next reset. The encoder calls it whenever it switches audio on.
    void enableAudio();
    bool audioEnabled() const;

    // Lists or removes the second track (stream type 0x24 HEVC, 0x1B H.264).
    // A real change raises the PMT version; the new PMT goes out with the
    // next keyframe of either video track.
    void setSecondTrack(bool enabled, std::uint8_t streamType);
    bool hevcEnabled() const;
    std::uint8_t secondTrackStreamType() const;
    std::uint8_t pmtVersion() const;

    // One Annex-B H.264 access unit (parameter sets in front on keyframes).
    Bytes muxVideo(std::span<const std::uint8_t> accessUnit, MediaTime time, bool isKeyframe);
    // One second-track access unit; empty while the second track is off.
    Bytes muxHEVC(std::span<const std::uint8_t> accessUnit, MediaTime time, bool isKeyframe);
    // One AAC frame with its 7-byte ADTS header; empty while audio is off.
    Bytes muxAudio(std::span<const std::uint8_t> adtsFrame, MediaTime time);

    // The epoch: the media time that maps to timestamp 0; absent until the
    // first mux after a reset.
    std::optional<MediaTime> startTime() const;

    std::uint64_t epochUnderrunCount() const;
    std::uint64_t audioNudgeCount() const;

private:
    void anchorEpoch(MediaTime time, bool isAudio);       // muxLock_ held
    std::uint64_t convertToPTS(MediaTime time, TSTrack track);  // muxLock_ held
    Bytes muxVideoTrack(std::span<const std::uint8_t> accessUnit, MediaTime time,
                        bool isKeyframe, TSTrack track);   // muxLock_ held
    void appendTables(Bytes& out);                         // muxLock_ held

    mutable std::mutex muxLock_;  // guards every field below but startTime_
    std::uint8_t patCC_ = 0;
    std::uint8_t pmtCC_ = 0;
    std::uint8_t videoCC_ = 0;
    std::uint8_t audioCC_ = 0;
    std::uint8_t hevcCC_ = 0;
    std::uint8_t pmtVersion_ = 0;
    bool audioEnabled_ = false;
    bool hevcEnabled_ = false;
    std::uint8_t secondTrackStreamType_ = ts::kStreamTypeHevc;
    std::uint64_t lastPCRPTS_ = 0;
    std::uint64_t lastVideoPTS_ = 0;
    std::uint64_t lastAudioPTS_ = 0;
    std::uint64_t lastHEVCPTS_ = 0;
    std::uint64_t epochUnderrunCount_ = 0;
    std::uint64_t audioNudgeCount_ = 0;
    bool epochMismatchLogged_ = false;

    // Taken after muxLock_ when both are held, never before it.
    mutable std::mutex startTimeLock_;  // guards startTime_
    std::optional<MediaTime> startTime_;
};

}  // namespace video
