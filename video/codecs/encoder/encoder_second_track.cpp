// The second video track: the backend's wish for an HEVC copy of an HD
// program or a 1080p copy of a UHD program becomes at most one running track.
#include <cstdlib>
#include <cstring>

#include "video/codecs/encoder/encoder_log.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/codecs/mpegts/mpegts_muxer.h"
#include "video/codecs/mpegts/ts_tables.h"
#include "video/codecs/program_server/program_files.h"

namespace video {
namespace {
std::mutex secondTrackLock;  // guards secondTrack
H264CompositorEncoder::SecondTrackState secondTrack;
}  // namespace

H264CompositorEncoder::SecondTrackState H264CompositorEncoder::secondTrackState() {
    std::lock_guard lock(secondTrackLock);
    return secondTrack;
}

void H264CompositorEncoder::setHEVCWish(bool wanted, std::int64_t bps) {
    std::lock_guard lock(secondTrackLock);
    secondTrack.hevcWanted = wanted;
    secondTrack.hevcBitrate = std::max<std::int64_t>(0, bps);
}

void H264CompositorEncoder::setHDCopyWish(bool wanted, std::int64_t bps) {
    std::lock_guard lock(secondTrackLock);
    secondTrack.hdCopyWanted = wanted;
    if (!(wanted && bps < 1)) secondTrack.hdCopyBitrate = std::max<std::int64_t>(0, bps);
}

void H264CompositorEncoder::clearSecondTrackActive() {
    std::lock_guard lock(secondTrackLock);
    secondTrack.hevcActive = false;
    secondTrack.hdCopyActive = false;
}

bool H264CompositorEncoder::hdCopyDisabled() {
    static const bool disabled = [] {
        const char* value = std::getenv("FC_HD_COPY_OFF");
        return value && std::strcmp(value, "1") == 0;
    }();
    return disabled;
}

void H264CompositorEncoder::refreshHEVCTrack() {
    auto weakSelf = weak();
    encodeQueue_.async([weakSelf] {
        if (auto self = weakSelf.lock()) self->reconcileSecondTrack();
    });
}

void H264CompositorEncoder::refreshHDCopy() { refreshHEVCTrack(); }

void H264CompositorEncoder::setHEVCBitrate(std::int64_t bps) {
    {
        std::lock_guard lock(secondTrackLock);
        secondTrack.hevcBitrate = bps;
    }
    std::lock_guard lock(hevcLock_);
    if (hevcTrack_ && hevcTrack_->kind() == HEVCStreamTrack::Kind::hevc) hevcTrack_->setBitrate(bps);
}

void H264CompositorEncoder::setHDCopyBitrate(std::int64_t bps) {
    {
        std::lock_guard lock(secondTrackLock);
        if (!(bps < 1 && secondTrack.hdCopyWanted)) secondTrack.hdCopyBitrate = bps;
    }
    std::lock_guard lock(hevcLock_);
    if (hevcTrack_ && hevcTrack_->kind() == HEVCStreamTrack::Kind::hd) hevcTrack_->setBitrate(bps);
}

void H264CompositorEncoder::reconcileSecondTrack() {
    const auto wishes = secondTrackState();
    std::optional<HEVCStreamTrack::Kind> desired;
    bool retired;
    {
        std::lock_guard lock(stateLock_);
        retired = retired_;
    }
    if (!retired) {
        if (width_ > 1920) {
            if (wishes.hdCopyWanted && !wishes.hdCopyRefused && !hdCopyDisabled()) desired = HEVCStreamTrack::Kind::hd;
        } else if (wishes.hevcWanted && !wishes.hevcRefused && streamHEVCForYouTubeEnabled()) {
            desired = HEVCStreamTrack::Kind::hevc;
        }
    }
    std::shared_ptr<HEVCStreamTrack> running;
    {
        std::lock_guard lock(hevcLock_);
        running = hevcTrack_;
    }
    if (running) {
        if (desired == running->kind()) return;
        {
            std::lock_guard lock(hevcLock_);
            hevcTrack_.reset();
        }
        running->stop();
        tsMuxer_->setSecondTrack(false, ts::kStreamTypeHevc);
        {
            std::lock_guard order(emitOrderLock_);
            heldHEVC_.clear();
        }
        clearSecondTrackActive();
        writeCapabilities(false, 0);
        if (!desired) return;
    } else if (!desired) {
        return;
    }
    const bool hd = *desired == HEVCStreamTrack::Kind::hd;
    const std::int64_t bitrate = hd ? (wishes.hdCopyBitrate > 0 ? wishes.hdCopyBitrate : 6'000'000)
                                    : (wishes.hevcBitrate > 0 ? wishes.hevcBitrate : effectiveBitrate());
    auto weakSelf = weak();
    auto track = std::make_shared<HEVCStreamTrack>(
        *desired, hd ? 1920 : width_, hd ? 1080 : height_, fps_, bitrate,
        [weakSelf](std::vector<std::uint8_t> data, MediaTime pts, bool key) {
            if (auto self = weakSelf.lock()) self->handleSecondTrackUnit(std::move(data), pts, key);
        });
    if (!track->start()) {
        {
            std::lock_guard lock(secondTrackLock);
            if (hd) secondTrack.hdCopyRefused = true;
            else secondTrack.hevcRefused = true;
        }
        writeCapabilities(false, 0);
        return;
    }
    {
        std::lock_guard order(emitOrderLock_);
        heldHEVC_.clear();
        hevcDropUntilKeyframe_ = true;
    }
    {
        std::lock_guard lock(uploadLock_);
        uploadHEVC_ = {};
    }
    tsMuxer_->setSecondTrack(true, hd ? ts::kStreamTypeH264 : ts::kStreamTypeHevc);
    {
        std::lock_guard lock(hevcLock_);
        hevcTrack_ = track;
    }
    {
        std::lock_guard lock(stateLock_);
        forceKeyframeNext_ = true;
    }
    {
        std::lock_guard lock(secondTrackLock);
        if (hd) secondTrack.hdCopyActive = true;
        else secondTrack.hevcActive = true;
    }
    writeCapabilities(!hd, hd ? 0 : bitrate);
}

}  // namespace video
