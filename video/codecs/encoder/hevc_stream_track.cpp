#include "video/codecs/encoder/hevc_stream_track.h"

#include "core/services/log.h"
#include "platform/surface/surface.h"
#include "video/codecs/encoder/encoder_hardware.h"
#include "video/codecs/encoder/video_compression_session.h"

namespace video {
namespace {
constexpr std::uint8_t kStartCode[4] = {0, 0, 0, 1};
void logVideo(const std::string& line, Log::Level level) { Log::write(Log::video, " ENC   │ " + line, level); }
}  // namespace

bool isKeyframeSample(const EncodedSample& sample) {
    if (!sample.notSyncAttachments || sample.notSyncAttachments->empty()) return false;
    return !sample.notSyncAttachments->front();
}

std::vector<std::uint8_t> annexBAccessUnit(const EncodedSample& sample, bool isKeyframe) {
    std::vector<std::uint8_t> out;
    out.reserve(sample.data.size() + 128);
    if (isKeyframe && sample.parameterSets) {
        for (const auto& set : *sample.parameterSets) {
            if (set.empty()) continue;
            out.insert(out.end(), kStartCode, kStartCode + 4);
            out.insert(out.end(), set.begin(), set.end());
        }
    }
    out.insert(out.end(), sample.data.begin(), sample.data.end());
    return out;
}

HEVCStreamTrack::HEVCStreamTrack(Kind kind, int width, int height, int fps, std::int64_t bitrateBps,
                                 AccessUnitHandler onAccessUnit)
    : kind_(kind), width_(width), height_(height), fps_(fps), onAccessUnit_(std::move(onAccessUnit)),
      bitrateBps_(bitrateBps) {}

HEVCStreamTrack::~HEVCStreamTrack() { stop(); }

std::int64_t HEVCStreamTrack::bitrateBps() const {
    std::lock_guard lock(lock_);
    return bitrateBps_;
}

void HEVCStreamTrack::applyRates(VideoCompressionSession& session, std::int64_t bps) {
    session.setAverageBitRate(bps);
    if (kind_ == Kind::hd) session.setDataRateLimits(bps * 7 / 6 / 8, 1.0);
}

bool HEVCStreamTrack::start() {
    const VideoCodec codec = kind_ == Kind::hevc ? VideoCodec::hevc : VideoCodec::h264;
    auto created = VideoCompressionSession::create(
        width_, height_, codec, [this](const EncodedSample& sample) {
            const bool key = isKeyframeSample(sample);
            auto data = annexBAccessUnit(sample, key);
            if (!data.empty() && onAccessUnit_) onAccessUnit_(std::move(data), sample.pts, key);
        });
    if (!created) {
        logVideo(std::string("this Mac cannot create the ") + kindName(kind_) + " stream encoder (" +
                     std::to_string(created.error()) + ")",
                 Log::Level::warning);
        return false;
    }
    auto session = std::move(*created);
    session->setRealTime(true);
    if (codec == VideoCodec::h264) session->setProfileHigh();
    session->setExpectedFrameRate(fps_);
    session->setMaxKeyFrameInterval(2 * fps_);
    session->setAllowFrameReordering(false);
    std::int64_t bps;
    {
        std::lock_guard lock(lock_);
        bps = bitrateBps_;
    }
    applyRates(*session, bps);
    session->setColorBT709();
    const int status = session->prepareToEncodeFrames();
    if (status != 0) {
        logVideo(std::string("this Mac cannot create the ") + kindName(kind_) + " stream encoder (" +
                     std::to_string(status) + ")",
                 Log::Level::warning);
        return false;
    }
    {
        std::lock_guard lock(lock_);
        session_ = std::move(session);
    }
    logVideo(std::string(kindName(kind_)) + " stream track started: " + std::to_string(width_) + "x" +
                 std::to_string(height_) + " @ " + std::to_string(fps_) + " fps, " + std::to_string(bps / 1000) +
                 " kbps",
             Log::Level::info);
    return true;
}

void HEVCStreamTrack::stop() {
    std::shared_ptr<VideoCompressionSession> session;
    {
        std::lock_guard lock(lock_);
        session = std::move(session_);
    }
    if (!session) return;
    session->completeFrames();
    session->invalidate();
    logVideo(std::string(kindName(kind_)) + " stream track stopped", Log::Level::info);
}

void HEVCStreamTrack::requestKeyframe() {
    std::lock_guard lock(lock_);
    keyframeRequested_ = true;
}

void HEVCStreamTrack::encode(const platform::surface::Surface& frame, MediaTime pts, bool forceKeyframe) {
    std::shared_ptr<VideoCompressionSession> session;
    bool force;
    {
        std::lock_guard lock(lock_);
        session = session_;
        if (!session) return;
        force = forceKeyframe || keyframeRequested_;
        keyframeRequested_ = false;
    }
    // A stop() meanwhile invalidates the session; this frame is then refused.
    session->encodeFrame(frame, pts, force);
}

void HEVCStreamTrack::setBitrate(std::int64_t bps) {
    std::lock_guard lock(lock_);
    if (bps == bitrateBps_) return;
    bitrateBps_ = bps;
    if (!session_) return;
    applyRates(*session_, bps);
    Log::write(Log::video,
               std::string(kind_ == Kind::hevc ? "hevc" : "hd") + " stream track: bitrate → " +
                   std::to_string(bps / 1000) + " kbps (live session)",
               Log::Level::info);
}

}  // namespace video
