#include "platform/gpu/detail/gl_formats.h"

#include <cstring>

namespace platform::gpu {

uint32_t bytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::r8Unorm: return 1;
    case PixelFormat::rg8Unorm: return 2;
    case PixelFormat::rgba8Unorm:
    case PixelFormat::bgra8Unorm: return 4;
    case PixelFormat::rgba16Float: return 8;
    case PixelFormat::invalid: break;
    }
    return 0;
}

uint32_t fullMipLevelCount(uint32_t width, uint32_t height) {
    uint32_t size = width > height ? width : height;
    uint32_t levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

namespace detail {

void copyRowsSwappingRedBlue(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, size_t rowBytes,
                             size_t rows) {
    // Four pixels at a time in a vector register, then the rest one by one.
    typedef uint32_t Quad __attribute__((vector_size(16)));
    size_t pixels = rowBytes / 4;
    for (size_t row = 0; row < rows; ++row) {
        const uint8_t* source = from + row * fromStride;
        uint8_t* target = to + row * toStride;
        size_t i = 0;
        for (; i + 4 <= pixels; i += 4) {
            Quad v;
            std::memcpy(&v, source + i * 4, sizeof v);
            v = (v & 0xff00ff00u) | ((v & 0xffu) << 16) | ((v >> 16) & 0xffu);
            std::memcpy(target + i * 4, &v, sizeof v);
        }
        for (; i < pixels; ++i) {
            uint32_t v;
            std::memcpy(&v, source + i * 4, 4);
            v = (v & 0xff00ff00u) | ((v & 0xffu) << 16) | ((v >> 16) & 0xffu);
            std::memcpy(target + i * 4, &v, 4);
        }
    }
}

void copyRows(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, size_t rowBytes, size_t rows) {
    if (fromStride == rowBytes && toStride == rowBytes) {
        std::memcpy(to, from, rowBytes * rows);
        return;
    }
    for (size_t row = 0; row < rows; ++row) std::memcpy(to + row * toStride, from + row * fromStride, rowBytes);
}

}  // namespace detail
}  // namespace platform::gpu
