#pragma once
// The per-format decoders behind decodeImage; each checks the declared size
// against the limits before it allocates the picture.
#include <cstdint>
#include <span>

#include "platform/image/image_decode.h"

namespace platform::image::detail {

Result<ImageHeader, ImageError> readPngHeader(std::span<const std::uint8_t> bytes);
Result<ImageHeader, ImageError> readJpegHeader(std::span<const std::uint8_t> bytes);
Result<ImageHeader, ImageError> readWebpHeader(std::span<const std::uint8_t> bytes);

// Decoders also report the Exif orientation found in the file (1 when none).
struct Decoded {
    BgraImage image;
    int orientation = 1;
};
Result<Decoded, ImageError> decodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
Result<Decoded, ImageError> decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
Result<Decoded, ImageError> decodeWebp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

// Refuses a declared size beyond the limits (or zero) before anything is allocated.
Result<void, ImageError> checkDeclaredSize(ImageFormat format, std::uint64_t width, std::uint64_t height,
                                           const DecodeLimits& limits);

// Makes an image of the given size with zeroed pixels (size already checked).
BgraImage allocateImage(std::uint32_t width, std::uint32_t height);

}  // namespace platform::image::detail
