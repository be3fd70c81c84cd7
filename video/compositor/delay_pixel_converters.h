#pragma once
// Delay-mode pixel converters. In delay mode the stream delay buffer holds
// seconds of camera frames; to keep that memory down they wait as 8-bit
// 4:2:0 video-range YUV ('420v', 12 bits a pixel) instead of 32-bit BGRA.
// Frames enter as BGRA and are converted on the way in; everything that needs
// BGRA converts on the way out. Both directions are BT.709, video range, and
// write into pooled shared surfaces of the input's size (any width and height,
// odd included); the arithmetic is video/codecs/colour's.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform::surface {
class Surface;
class SurfacePool;
}  // namespace platform::surface

namespace video {

using PixelBuffer = std::shared_ptr<platform::surface::Surface>;

// True unless FC_DELAY_BGRA is exactly "1" (read once): decoders then write
// '420v' and held frames wait as '420v'.
bool delayHoldsYUV();
bool delayHoldsYUVFor(const char* value);

// '420v' in, BGRA out; any other format passes through untouched.
class YUVToBGRAConverter {
public:
    explicit YUVToBGRAConverter(std::string label);
    ~YUVToBGRAConverter();
    YUVToBGRAConverter(const YUVToBGRAConverter&) = delete;
    YUVToBGRAConverter& operator=(const YUVToBGRAConverter&) = delete;

    // The program compositor's pulls from the delay buffer, and every other consumer.
    static YUVToBGRAConverter& program();
    static YUVToBGRAConverter& taps();

    // A BGRA frame for a '420v' input; the input itself for any other
    // format (without taking the lock); nothing on failure.
    PixelBuffer convert(const PixelBuffer& input);

    const std::string& label() const { return label_; }
    std::int64_t failures() const;
    // Counts one failed conversion; the first and every 300th are logged.
    void noteFailure();

private:
    void noteFailureLocked();
    std::string label_;
    mutable std::mutex lock_;  // held for the whole of each conversion
    std::shared_ptr<platform::surface::SurfacePool> pool_;
    std::int64_t poolWidth_ = 0, poolHeight_ = 0;
    std::int64_t failures_ = 0;
};

// BGRA in, '420v' out: frames entering the delay buffer, and the program's
// frames on their way to the encoder (converted on the tick, so the encode
// thread only encodes). `threads` bounds the threads of one conversion.
class BGRAToYUVConverter {
public:
    explicit BGRAToYUVConverter(std::string label = "delay-mode", int threads = 4);
    ~BGRAToYUVConverter();
    BGRAToYUVConverter(const BGRAToYUVConverter&) = delete;
    BGRAToYUVConverter& operator=(const BGRAToYUVConverter&) = delete;

    static BGRAToYUVConverter& shared();

    // Callers pass BGRA frames only; anything else fails.
    PixelBuffer convert(const PixelBuffer& input);

    std::int64_t failures() const;
    // Counts one failed conversion; the first and every 300th are logged.
    void noteFailure();

private:
    void noteFailureLocked();
    const std::string label_;
    const int threads_;
    mutable std::mutex lock_;  // held for the whole of each conversion
    std::shared_ptr<platform::surface::SurfacePool> pool_;
    std::int64_t poolWidth_ = 0, poolHeight_ = 0;
    std::int64_t failures_ = 0;
};

}  // namespace video
