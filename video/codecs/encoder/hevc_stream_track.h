#pragma once
// The program's second video track: an HEVC copy of an HD program, or a
// 1920x1080 H.264 copy of a UHD program. Each encoded access unit goes to
// onAccessUnit as Annex-B data, parameter sets first on keyframes.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

    bool start();
    void stop();
    void encode(const platform::surface::Surface& frame, MediaTime pts, bool forceKeyframe);
    void setBitrate(std::int64_t bps);
    void requestKeyframe();

    Kind kind() const { return kind_; }
    std::int64_t bitrateBps() const;
    static const char* kindName(Kind kind) { return kind == Kind::hevc ? "HEVC" : "1080p"; }

private:
    void applyRates(VideoCompressionSession& session, std::int64_t bps);
    const Kind kind_;
    const int width_;
    const int height_;
    const int fps_;
    AccessUnitHandler onAccessUnit_;
    mutable std::mutex lock_;  // guards the fields below
    std::int64_t bitrateBps_;
    bool keyframeRequested_ = false;
    std::shared_ptr<VideoCompressionSession> session_;
};

// Annex-B output of an encoded sample: for a keyframe the parameter sets
// first, each behind 00 00 00 01, then the access unit's own NAL units.
struct EncodedSample;
std::vector<std::uint8_t> annexBAccessUnit(const EncodedSample& sample, bool isKeyframe);
// The keyframe test of the sample attachments: none or empty → not a
// keyframe; otherwise a keyframe unless the first NotSync entry is true.
bool isKeyframeSample(const EncodedSample& sample);

}  // namespace video
