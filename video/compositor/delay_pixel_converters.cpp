#include "video/compositor/delay_pixel_converters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/services/log.h"
#include "platform/surface/surface.h"
#include "platform/surface/surface_pool.h"

namespace video {

namespace {

using platform::surface::PixelFormat;
using platform::surface::Surface;
using platform::surface::SurfacePool;

// BT.709, video range, in 16.16 fixed point for 8-bit channels.
constexpr int fixed(double v) { return int(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }
constexpr double kKr = 0.2126, kKb = 0.0722, kKg = 1.0 - kKr - kKb;
constexpr double kYScale = 219.0 / 255.0, kCScale = 224.0 / 255.0;
constexpr int kYR = fixed(kKr * kYScale), kYG = fixed(kKg * kYScale), kYB = fixed(kKb * kYScale);
constexpr int kCbR = fixed(-kKr / (2 * (1 - kKb)) * kCScale), kCbG = fixed(-kKg / (2 * (1 - kKb)) * kCScale),
              kCbB = fixed(0.5 * kCScale);
constexpr int kCrR = fixed(0.5 * kCScale), kCrG = fixed(-kKg / (2 * (1 - kKr)) * kCScale),
              kCrB = fixed(-kKb / (2 * (1 - kKr)) * kCScale);
constexpr int kRY = fixed(255.0 / 219.0);
constexpr int kRCr = fixed(255.0 / 224.0 * 2 * (1 - kKr));
constexpr int kGCb = fixed(-255.0 / 224.0 * 2 * (1 - kKb) * kKb / kKg);
constexpr int kGCr = fixed(-255.0 / 224.0 * 2 * (1 - kKr) * kKr / kKg);
constexpr int kBCb = fixed(255.0 / 224.0 * 2 * (1 - kKb));
constexpr int kHalf = 1 << 15;

inline std::uint8_t clamp8(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

void nv12ToBgra(const Surface& input, Surface& output) {
    auto view = input.front();
    const auto& yPlane = input.plane(0);
    const auto& cPlane = input.plane(1);
    const std::uint8_t* yData = input.planeData(view, 0);
    const std::uint8_t* cData = input.planeData(view, 1);
    const auto& outPlane = output.plane(0);
    std::uint8_t* out = output.beginWrite();
    for (std::uint32_t y = 0; y < input.height(); ++y) {
        const std::uint8_t* yRow = yData + std::size_t(y) * yPlane.bytesPerRow;
        const std::uint8_t* cRow = cData + std::size_t(y / 2) * cPlane.bytesPerRow;
        std::uint8_t* o = out + std::size_t(y) * outPlane.bytesPerRow;
        for (std::uint32_t x = 0; x < input.width(); ++x) {
            int luma = (int(yRow[x]) - 16) * kRY;
            int cb = int(cRow[(x / 2) * 2]) - 128;
            int cr = int(cRow[(x / 2) * 2 + 1]) - 128;
            o[x * 4 + 0] = clamp8((luma + kBCb * cb + kHalf) >> 16);
            o[x * 4 + 1] = clamp8((luma + kGCb * cb + kGCr * cr + kHalf) >> 16);
            o[x * 4 + 2] = clamp8((luma + kRCr * cr + kHalf) >> 16);
            o[x * 4 + 3] = 255;
        }
    }
    output.endWrite();
}

void bgraToNv12(const Surface& input, Surface& output) {
    auto view = input.front();
    const auto& inPlane = input.plane(0);
    const std::uint8_t* in = input.planeData(view, 0);
    const auto& yPlane = output.plane(0);
    const auto& cPlane = output.plane(1);
    std::uint8_t* frame = output.beginWrite();
    std::uint8_t* yData = frame + yPlane.offset;
    std::uint8_t* cData = frame + cPlane.offset;
    const std::uint32_t width = input.width(), height = input.height();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = in + std::size_t(y) * inPlane.bytesPerRow;
        std::uint8_t* yRow = yData + std::size_t(y) * yPlane.bytesPerRow;
        for (std::uint32_t x = 0; x < width; ++x) {
            int b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2];
            yRow[x] = clamp8(((kYR * r + kYG * g + kYB * b + kHalf) >> 16) + 16);
        }
    }
    // Chroma of each 2 × 2 block from its mean colour (the pixels that exist at odd edges).
    for (std::uint32_t cy = 0; cy < cPlane.height; ++cy) {
        std::uint8_t* cRow = cData + std::size_t(cy) * cPlane.bytesPerRow;
        for (std::uint32_t cx = 0; cx < cPlane.width; ++cx) {
            int sum[3] = {0, 0, 0};
            int count = 0;
            for (std::uint32_t dy = 0; dy < 2; ++dy) {
                std::uint32_t y = cy * 2 + dy;
                if (y >= height) break;
                const std::uint8_t* row = in + std::size_t(y) * inPlane.bytesPerRow;
                for (std::uint32_t dx = 0; dx < 2; ++dx) {
                    std::uint32_t x = cx * 2 + dx;
                    if (x >= width) break;
                    sum[0] += row[x * 4 + 2];
                    sum[1] += row[x * 4 + 1];
                    sum[2] += row[x * 4];
                    ++count;
                }
            }
            // Fixed point of the mean: the coefficients times the sums over count.
            long long r = sum[0], g = sum[1], b = sum[2];
            long long cb = (kCbR * r + kCbG * g + kCbB * b) / count;
            long long cr = (kCrR * r + kCrG * g + kCrB * b) / count;
            cRow[cx * 2] = clamp8(int((cb + kHalf) >> 16) + 128);
            cRow[cx * 2 + 1] = clamp8(int((cr + kHalf) >> 16) + 128);
        }
    }
    output.endWrite();
}

// The pool of the input's size, remade when the size changes.
bool ensurePool(std::shared_ptr<SurfacePool>& pool, std::int64_t& poolWidth, std::int64_t& poolHeight,
                const Surface& input, PixelFormat format) {
    if (pool && poolWidth == input.width() && poolHeight == input.height()) return true;
    auto made = SurfacePool::create({input.width(), input.height(), format, 0});
    pool = made ? *made : nullptr;
    poolWidth = input.width();
    poolHeight = input.height();
    return pool != nullptr;
}

bool isNth(std::int64_t failures) { return failures == 1 || failures % 300 == 0; }

}  // namespace

bool delayHoldsYUVFor(const char* value) { return !(value && std::strcmp(value, "1") == 0); }

bool delayHoldsYUV() {
    static const bool holds = delayHoldsYUVFor(std::getenv("FC_DELAY_BGRA"));
    return holds;
}

// ---- 420v to BGRA -------------------------------------------------------------

YUVToBGRAConverter::YUVToBGRAConverter(std::string label) : label_(std::move(label)) {}
YUVToBGRAConverter::~YUVToBGRAConverter() = default;

YUVToBGRAConverter& YUVToBGRAConverter::program() {
    static YUVToBGRAConverter converter("program");
    return converter;
}

YUVToBGRAConverter& YUVToBGRAConverter::taps() {
    static YUVToBGRAConverter converter("taps");
    return converter;
}

std::int64_t YUVToBGRAConverter::failures() const {
    std::lock_guard guard(lock_);
    return failures_;
}

void YUVToBGRAConverter::noteFailure() {
    std::lock_guard guard(lock_);
    noteFailureLocked();
}

void YUVToBGRAConverter::noteFailureLocked() {
    std::int64_t count = ++failures_;
    if (isNth(count))
        Log::write(Log::video,
                   "[delay-420v] " + label_ + ": 420v → BGRA conversion failed (" + std::to_string(count) +
                       " so far); the frame is dropped",
                   Log::Level::info);
}

PixelBuffer YUVToBGRAConverter::convert(const PixelBuffer& input) {
    if (!input || input->pixelFormat() != PixelFormat::nv12) return input;
    std::lock_guard guard(lock_);
    if (!ensurePool(pool_, poolWidth_, poolHeight_, *input, PixelFormat::bgra)) {
        noteFailureLocked();
        return nullptr;
    }
    auto output = pool_->take();
    if (!output) {
        noteFailureLocked();
        return nullptr;
    }
    nv12ToBgra(*input, **output);
    return *output;
}

// ---- BGRA to 420v -------------------------------------------------------------

BGRAToHeldYUVConverter::~BGRAToHeldYUVConverter() = default;

BGRAToHeldYUVConverter& BGRAToHeldYUVConverter::shared() {
    static BGRAToHeldYUVConverter converter;
    return converter;
}

std::int64_t BGRAToHeldYUVConverter::failures() const {
    std::lock_guard guard(lock_);
    return failures_;
}

void BGRAToHeldYUVConverter::noteFailure() {
    std::lock_guard guard(lock_);
    noteFailureLocked();
}

void BGRAToHeldYUVConverter::noteFailureLocked() {
    std::int64_t count = ++failures_;
    if (isNth(count))
        Log::write(Log::video,
                   "[delay-mode] BGRA → 420v failed (" + std::to_string(count) + " so far); the frame waits as BGRA",
                   Log::Level::info);
}

PixelBuffer BGRAToHeldYUVConverter::convert(const PixelBuffer& input) {
    std::lock_guard guard(lock_);
    if (!input || input->pixelFormat() != PixelFormat::bgra) {
        noteFailureLocked();
        return nullptr;
    }
    if (!ensurePool(pool_, poolWidth_, poolHeight_, *input, PixelFormat::nv12)) {
        ++failures_;  // a pool that cannot be made is counted without a message
        return nullptr;
    }
    auto output = pool_->take();
    if (!output) {
        noteFailureLocked();
        return nullptr;
    }
    bgraToNv12(*input, **output);
    return *output;
}

}  // namespace video
