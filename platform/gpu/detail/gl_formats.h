#pragma once
// How the layer's pixel formats live in GL. BGRA textures are stored as
// RGBA8 (GL ES can neither render nor store images in BGRA order); their
// bytes are swapped on upload, and on read-back by GL itself where it reads
// BGRA (GL_EXT_read_format_bgra), else by copyRowsSwappingRedBlue.
#include <GLES3/gl32.h>

#include <cstddef>
#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace platform::gpu::detail {

struct GLFormat {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    bool swapRedBlue;
    bool imageCapable;  // usable as a compute image
};

inline GLFormat glFormat(PixelFormat format) {
    switch (format) {
    case PixelFormat::r8Unorm: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false};
    case PixelFormat::rg8Unorm: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false, false};
    case PixelFormat::rgba8Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, true};
    case PixelFormat::bgra8Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true, true};
    case PixelFormat::rgba16Float: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, true};
    case PixelFormat::invalid: break;
    }
    return {0, 0, 0, false, false};
}

// Copies `rows` rows of `rowBytes` 4-byte pixels, swapping bytes 0 and 2
// (BGRA <-> RGBA).
void copyRowsSwappingRedBlue(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, size_t rowBytes,
                             size_t rows);
void copyRows(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, size_t rowBytes, size_t rows);

}  // namespace platform::gpu::detail
