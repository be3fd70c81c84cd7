#pragma once
// What the program benchmarks share: a 1080p BGRA frame with a moving
// pattern (so the encoder sees motion, not one repeated picture), a cycle of
// such frames, and an H.264 session set as the program encoder sets it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/surface/surface.h"
#include "video/codecs/encoder/video_compression_session.h"

namespace program_bench {

constexpr int kWidth = 1920, kHeight = 1080, kFps = 30;
constexpr int kPatternFrames = 8;

inline std::shared_ptr<platform::surface::Surface> patternFrame(int frame) {
    auto surface = *platform::surface::Surface::create(kWidth, kHeight, platform::surface::PixelFormat::bgra);
    std::uint8_t* p = surface->beginWrite();
    const std::size_t stride = surface->plane(0).bytesPerRow;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* px = p + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
            px[0] = static_cast<std::uint8_t>(x + frame * 4);
            px[1] = static_cast<std::uint8_t>(y + frame * 2);
            px[2] = static_cast<std::uint8_t>((x ^ y) + frame);
            px[3] = 255;
        }
    surface->endWrite();
    return surface;
}

inline std::vector<std::shared_ptr<platform::surface::Surface>> patternFrames() {
    std::vector<std::shared_ptr<platform::surface::Surface>> frames;
    for (int i = 0; i < kPatternFrames; ++i) frames.push_back(patternFrame(i));
    return frames;
}

inline std::unique_ptr<video::VideoCompressionSession> programSession(
    video::VideoCompressionSession::OutputHandler handler) {
    auto session = *video::VideoCompressionSession::create(kWidth, kHeight, video::VideoCodec::h264, std::move(handler));
    session->setRealTime(true);
    session->setProfileHigh();
    session->setExpectedFrameRate(kFps);
    session->setMaxKeyFrameInterval(60);
    session->setAllowFrameReordering(false);
    session->setAverageBitRate(6'000'000);
    session->setDataRateLimits(7'000'000 / 8, 1.0);
    session->setQuality(0.95);
    session->setColorBT709();
    session->prepareToEncodeFrames();
    return session;
}

}  // namespace program_bench
