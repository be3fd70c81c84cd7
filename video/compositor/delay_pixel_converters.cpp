#include "video/compositor/delay_pixel_converters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/services/log.h"
#include "platform/surface/surface.h"
#include "platform/surface/surface_pool.h"
#include "video/codecs/colour/bt709_yuv420.h"

namespace video {

namespace {

using platform::surface::PixelFormat;
using platform::surface::Surface;
using platform::surface::SurfacePool;

void nv12ToBgra(const Surface& input, Surface& output) {
    auto view = input.front();
    std::uint8_t* out = output.beginWrite();
    colour::nv12ToBgra(input.planeData(view, 0), input.plane(0).bytesPerRow, input.planeData(view, 1),
                       input.plane(1).bytesPerRow, static_cast<int>(input.width()), static_cast<int>(input.height()),
                       out, output.plane(0).bytesPerRow);
    output.endWrite();
}

void bgraToNv12(const Surface& input, Surface& output, int threads) {
    auto view = input.front();
    const auto& yPlane = output.plane(0);
    const auto& cPlane = output.plane(1);
    std::uint8_t* frame = output.beginWrite();
    const colour::BgraPicture picture{input.planeData(view, 0), input.plane(0).bytesPerRow,
                                      static_cast<int>(input.width()), static_cast<int>(input.height())};
    colour::bgraToYuv420(picture,
                         colour::Yuv420Planes::nv12(frame + yPlane.offset, yPlane.bytesPerRow, frame + cPlane.offset,
                                                    cPlane.bytesPerRow),
                         threads);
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

BGRAToYUVConverter::BGRAToYUVConverter(std::string label, int threads) : label_(std::move(label)), threads_(threads) {}
BGRAToYUVConverter::~BGRAToYUVConverter() = default;

BGRAToYUVConverter& BGRAToYUVConverter::shared() {
    static BGRAToYUVConverter converter;
    return converter;
}

std::int64_t BGRAToYUVConverter::failures() const {
    std::lock_guard guard(lock_);
    return failures_;
}

void BGRAToYUVConverter::noteFailure() {
    std::lock_guard guard(lock_);
    noteFailureLocked();
}

void BGRAToYUVConverter::noteFailureLocked() {
    std::int64_t count = ++failures_;
    if (isNth(count))
        Log::write(Log::video,
                   "[" + label_ + "] BGRA → 420v failed (" + std::to_string(count) + " so far); the frame goes on as BGRA",
                   Log::Level::info);
}

PixelBuffer BGRAToYUVConverter::convert(const PixelBuffer& input) {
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
    bgraToNv12(*input, **output, threads_);
    return *output;
}

}  // namespace video
