#pragma once
// Exif orientation: where a camera stored its picture sideways and noted how
// to turn it. Read from a JPEG's APP1 segment or a PNG's eXIf chunk, applied
// so the picture comes out upright.
#include <cstdint>
#include <span>

#include "platform/image/bgra_image.h"

namespace platform::image {

// The orientation tag (1 to 8) of a TIFF-structured Exif block, 1 when absent or malformed.
int exifOrientation(std::span<const std::uint8_t> tiff);
int jpegExifOrientation(std::span<const std::uint8_t> jpeg);
int pngExifOrientation(std::span<const std::uint8_t> png);

// The picture turned upright; orientation 1 (or an unknown value) returns it unchanged.
BgraImage applyExifOrientation(BgraImage image, int orientation);

}  // namespace platform::image
