#pragma once
// The program's second video track: an HEVC copy of an HD program, or a
// 1920x1080 H.264 copy of a UHD program, fed with the same frames and
// presentation times as the main encoder. Each encoded access unit goes to
// onAccessUnit as Annex-B data, parameter sets first on keyframes.
//
// Threads: encode() on the program encoder's frame thread, setBitrate() on
// any thread, start() and stop() from the program encoder. onAccessUnit is
// called on the thread that drives the session (encode or stop). `lock_` is
// never held across a call into the compression session.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "video/codecs/mpegts/media_time.h"

namespace platform::surface {
class Surface;
}

namespace video {

class VideoCompressionSession;

class HEVCStreamTrack {
public:
    enum class Kind { hevc, hd };
    using AccessUnitHandler = std::function<void(std::vector<std::uint8_t> data, MediaTime pts, bool isKeyframe)>;

    HEVCStreamTrack(Kind kind, int width, int height, int fps, std::int64_t bitrateBps, AccessUnitHandler onAccessUnit);
    ~HEVCStreamTrack();
    HEVCStreamTrack(const HEVCStreamTrack&) = delete;
    HEVCStreamTrack& operator=(const HEVCStreamTrack&) = delete;

    // Makes and configures the session; false (after a warning naming what
    // the stream gets instead) when the encoder cannot be made.
    bool start();
    // Drains and closes the session; frames arriving later are dropped.
    void stop();
    // One program frame; forceKeyframe when the main encoder forced one on it.
    void encode(const platform::surface::Surface& frame, MediaTime pts, bool forceKeyframe);
    // A bitrate change; before the start it is only recorded.
    void setBitrate(std::int64_t bps);

    Kind kind() const { return kind_; }
    std::int64_t bitrateBps() const;
    bool isRunning() const;

    // "HEVC" or "1080p H.264", as the log lines name the track.
    static std::string label(Kind kind);
    // The rate ceiling for an average bitrate: 7/6 of it capped at 8 Mbit/s
    // for the 1080p copy, 1.25 times it for HEVC. The session's data-rate
    // limit is this peak in whole bytes per second over one second.
    static std::int64_t peakBitrate(Kind kind, std::int64_t bps);
    // Frames between keyframes at most: 2 x fps + 1 (the log reports 2 x fps).
    static int maxKeyFrameInterval(int fps) { return 2 * fps + 1; }

private:
    void applyBitrate(VideoCompressionSession& session, std::int64_t bps) const;
    void handleOutput(const struct EncodedSample& sample);

    const Kind kind_;
    const int width_;
    const int height_;
    const int fps_;
    const AccessUnitHandler onAccessUnit_;
    mutable std::mutex lock_;  // guards the three fields below
    std::shared_ptr<VideoCompressionSession> session_;
    std::int64_t bitrateBps_;
    bool forceKeyframeNext_ = true;
};

// Annex-B output of an encoded sample: for a keyframe the parameter sets
// first, each behind 00 00 00 01, then the access unit's own NAL units.
struct EncodedSample;
std::vector<std::uint8_t> annexBAccessUnit(const EncodedSample& sample, bool isKeyframe);
// The keyframe test of the sample attachments: none or empty → not a
// keyframe; otherwise a keyframe unless the first NotSync entry is true.
bool isKeyframeSample(const EncodedSample& sample);

}  // namespace video
