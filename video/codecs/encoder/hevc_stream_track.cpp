#include "video/codecs/encoder/hevc_stream_track.h"

#include "core/services/core_services_perf_metrics.h"
#include "platform/surface/surface.h"
#include "video/codecs/encoder/encoder_log.h"
#include "video/codecs/encoder/video_compression_session.h"

namespace video {
namespace {
constexpr std::uint8_t kStartCode[4] = {0, 0, 0, 1};
constexpr std::int64_t kHDCopyPeakCap = 8'000'000;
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

HEVCStreamTrack::~HEVCStreamTrack() {
    if (isRunning()) stop();
}

std::string HEVCStreamTrack::label(Kind kind) { return kind == Kind::hevc ? "HEVC" : "1080p H.264"; }

std::int64_t HEVCStreamTrack::peakBitrate(Kind kind, std::int64_t bps) {
    if (kind == Kind::hd) return std::min(bps * 7 / 6, kHDCopyPeakCap);
    return static_cast<std::int64_t>(1.25 * static_cast<double>(bps));
}

std::int64_t HEVCStreamTrack::bitrateBps() const {
    std::lock_guard lock(lock_);
    return bitrateBps_;
}

bool HEVCStreamTrack::isRunning() const {
    std::lock_guard lock(lock_);
    return session_ != nullptr;
}

void HEVCStreamTrack::applyBitrate(VideoCompressionSession& session, std::int64_t bps) const {
    session.setAverageBitRate(bps);
    session.setDataRateLimits(peakBitrate(kind_, bps) / 8, 1.0);
}

bool HEVCStreamTrack::start() {
    const bool hd = kind_ == Kind::hd;
    auto refuse = [&](int status) {
        encoderlog::enc(label(kind_) + " stream track: this Mac cannot create the encoder (" + std::to_string(status) +
                            "); " + (hd ? "FFmpeg scales the stream instead" : "YouTube gets H.264"),
                        Log::Level::warning);
        return false;
    };
    auto created = VideoCompressionSession::create(width_, height_, hd ? VideoCodec::h264 : VideoCodec::hevc,
                                                   [this](const EncodedSample& sample) { handleOutput(sample); });
    if (!created) return refuse(created.error());
    std::shared_ptr<VideoCompressionSession> session = std::move(*created);
    std::int64_t bps;
    {
        std::lock_guard lock(lock_);
        bps = bitrateBps_;
    }
    session->setRealTime(true);
    if (hd) session->setProfileHigh();  // HEVC is Main, the encoder's default profile
    session->setExpectedFrameRate(fps_);
    session->setMaxKeyFrameInterval(maxKeyFrameInterval(fps_));
    session->setAllowFrameReordering(false);
    applyBitrate(*session, bps);
    session->setQuality(0.95);
    session->setColorBT709();
    if (const int status = session->prepareToEncodeFrames(); status != SessionStatus::noErr) return refuse(status);
    {
        std::lock_guard lock(lock_);
        session_ = session;
        forceKeyframeNext_ = true;
    }
    encoderlog::enc(label(kind_) + " stream track started: " + std::to_string(width_) + "×" + std::to_string(height_) +
                        " @ " + std::to_string(fps_) + " fps, " + std::to_string(bps / 1000) + " kbps, " +
                        (hd ? "H.264 High, 7/6 ceiling" : "HEVC Main, 1.25× burst") + ", GOP " +
                        std::to_string(2 * fps_),
                    Log::Level::info);
    return true;
}

void HEVCStreamTrack::stop() {
    std::shared_ptr<VideoCompressionSession> session;
    {
        std::lock_guard lock(lock_);
        session = std::move(session_);
        session_.reset();
    }
    if (session) {
        session->completeFrames();
        session->invalidate();
    }
    encoderlog::enc(label(kind_) + " stream track stopped", Log::Level::info);
}

void HEVCStreamTrack::encode(const platform::surface::Surface& frame, MediaTime pts, bool forceKeyframe) {
    std::shared_ptr<VideoCompressionSession> session;
    bool forced;
    {
        std::lock_guard lock(lock_);
        if (!session_) return;
        session = session_;
        forced = forceKeyframe || forceKeyframeNext_;
        forceKeyframeNext_ = false;
    }
    // A stop() meanwhile closes the session; the frame is then refused and counted.
    if (session->encodeFrame(frame, pts, forced) != SessionStatus::noErr)
        core::PerfMetrics::increment("encoder.hevc_submit_error");
}

void HEVCStreamTrack::setBitrate(std::int64_t bps) {
    std::shared_ptr<VideoCompressionSession> session;
    {
        std::lock_guard lock(lock_);
        session = session_;
        const std::int64_t old = bitrateBps_;
        bitrateBps_ = bps;
        if (bps == old || !session) return;
    }
    applyBitrate(*session, bps);
    encoderlog::enc(label(kind_) + " stream track: bitrate → " + std::to_string(bps / 1000) + " kbps (live session)",
                    Log::Level::info);
}

void HEVCStreamTrack::handleOutput(const EncodedSample& sample) {
    if (!sample.dataReady) return;
    const bool key = isKeyframeSample(sample);
    auto data = annexBAccessUnit(sample, key);
    if (data.empty() || !onAccessUnit_) return;
    onAccessUnit_(std::move(data), sample.pts, key);
}

}  // namespace video
