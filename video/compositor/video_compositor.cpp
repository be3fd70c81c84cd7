#include "video/compositor/video_compositor.h"

#include <string>

#include "core/services/log.h"

VideoCompositor& VideoCompositor::shared() {
    static VideoCompositor compositor;
    return compositor;
}

void VideoCompositor::requestKeyframe() {
    std::lock_guard lock(lock_);
    if (encoderRunning_) wants_.forceKeyframeNext = true;
}

void VideoCompositor::setEncoderRunning(bool running) {
    std::lock_guard lock(lock_);
    encoderRunning_ = running;
    if (!running) wants_.forceKeyframeNext = false;
}

void VideoCompositor::setHDCopy(bool wanted, std::int64_t kbps) {
    {
        std::lock_guard lock(lock_);
        wants_.hdCopy = wanted;
        if (!(wanted && kbps <= 0)) wants_.hdBitsPerSecond = kbps * 1000;
    }
    std::string line = std::string("stream_codecs: 1080p copy ") + (wanted ? "wanted" : "not wanted");
    if (kbps > 0) line += " at " + std::to_string(kbps) + " kbps";
    Log::write(Log::video, line, Log::Level::info);
}

void VideoCompositor::setHEVCTrack(bool wanted, std::int64_t kbps) {
    {
        std::lock_guard lock(lock_);
        bool keepRate = wanted && wants_.hevcTrack && wants_.hevcBitsPerSecond;
        wants_.hevcTrack = wanted;
        if (!wanted) {
            wants_.hevcBitsPerSecond.reset();
        } else if (kbps > 0 && !keepRate) {
            wants_.hevcBitsPerSecond = kbps * 1000;
        }
    }
    std::string line = std::string("stream_codecs: HEVC track ") + (wanted ? "wanted" : "not wanted");
    if (kbps > 0) line += " at " + std::to_string(kbps) + " kbps";
    Log::write(Log::video, line, Log::Level::info);
}

VideoCompositor::Wants VideoCompositor::wants() const {
    std::lock_guard lock(lock_);
    return wants_;
}
