#pragma once
// One video compression session on libavcodec (libx264 for H.264, libx265
// for HEVC), shaped like the platform session the encoder code was written
// against: made with a size, a codec and an output handler; properties set
// before prepare() configure it; rate properties set afterwards change the
// running encoder (x264 reconfigures in place; x265 is rebuilt at the next
// forced keyframe). Frames are BGRA or NV12 surfaces, converted to 4:2:0
// with BT.709 coefficients (limited range). Parameter sets come through the
// global header, never inside the access units: the caller prepends them.
//
// encode() runs on the caller's thread and delivers the access units it
// produced to the output handler before it returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "video/codecs/mpegts/media_time.h"

namespace platform::surface {
class Surface;
}

namespace video {

enum class VideoCodec { h264, hevc };

struct EncodedSample {
    std::vector<std::uint8_t> data;  // Annex-B NAL units of one access unit
    MediaTime pts;
    bool dataReady = true;
    // Absent or empty when the unit is not a sync sample (the platform's
    // NotSync attachment); the encoder reads it the same way.
    std::optional<std::vector<bool>> notSyncAttachments;
    // The session's parameter sets (SPS, PPS; VPS first for HEVC), each
    // without a start code.
    std::shared_ptr<const std::vector<std::vector<std::uint8_t>>> parameterSets;
};

// The platform's error codes for session failures, as libavcodec's.
struct SessionStatus {
    static constexpr int noErr = 0;
};

class VideoCompressionSession {
public:
    using OutputHandler = std::function<void(const EncodedSample&)>;

    // A session that has not been prepared yet; nothing is opened.
    static platform::Result<std::unique_ptr<VideoCompressionSession>, int> create(
        int width, int height, VideoCodec codec, OutputHandler handler);
    ~VideoCompressionSession();
    VideoCompressionSession(const VideoCompressionSession&) = delete;
    VideoCompressionSession& operator=(const VideoCompressionSession&) = delete;

    // Properties (status 0 when accepted, a negative AVERROR otherwise).
    int setRealTime(bool on);
    int setProfileHigh();
    int setExpectedFrameRate(int fps);
    int setMaxKeyFrameInterval(int frames);
    int setAllowFrameReordering(bool allow);
    int setQuality(double quality);
    int setColorBT709();
    int setConstantBitRate(std::int64_t bps);
    int setAverageBitRate(std::int64_t bps);
    int setDataRateLimits(std::int64_t bytes, double seconds);
    // Whether the encoder accepts constant bitrate (CBR through the HRD).
    static bool supportsConstantBitRate(VideoCodec codec);

    // Opens the encoder with the properties set so far.
    int prepareToEncodeFrames();

    // Encodes one frame; 0 or a negative AVERROR.
    int encodeFrame(const platform::surface::Surface& frame, MediaTime pts, bool forceKeyFrame);
    // Drains every frame still inside the encoder to the handler.
    void completeFrames();
    // Closes the encoder; later calls do nothing.
    void invalidate();

    // Whether the session runs on a hardware encoder; none when unknown.
    std::optional<bool> usingHardwareAcceleratedVideoEncoder() const;
    std::string encoderName() const;
    std::int64_t averageBitRate() const;
    std::int64_t maxRate() const;
    std::int64_t bufferSize() const;
    bool constantBitRate() const;

private:
    struct Impl;
    explicit VideoCompressionSession(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace video
