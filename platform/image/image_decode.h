#pragma once
// Decoding PNG, JPEG and WebP files into BGRA premultiplied pictures. The
// picture's size is read from the file's header and checked against the
// caller's limits before any pixel memory is allocated, so a file that
// declares a huge size is refused with a clear error, never decoded.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/image/bgra_image.h"
#include "platform/result.h"

namespace platform::image {

enum class ImageFormat { png, jpeg, webp };

struct DecodeLimits {
    std::uint32_t maxWidth = 16384;
    std::uint32_t maxHeight = 16384;
    std::uint64_t maxPixels = 64ull * 1024 * 1024;     // width × height of the full picture
    std::size_t maxFileBytes = 64u * 1024 * 1024;      // for decodeImageFile
};

struct DecodeOptions {
    DecodeLimits limits;
    // When set, a picture whose longer side exceeds this is scaled down (area
    // average) so that its longer side equals it; smaller pictures keep their size.
    std::optional<int> maxSide;
    // Turns the picture upright as its Exif orientation says (JPEG and PNG).
    bool applyOrientation = true;
};

struct ImageError {
    enum class Kind {
        unreadable,         // the file could not be read
        unsupportedFormat,  // not PNG, JPEG or WebP, or a variant we do not decode
        tooLarge,           // the header declares a size beyond the limits
        corrupt,            // truncated or damaged data
    };
    Kind kind;
    std::string message;
};

struct ImageHeader {
    ImageFormat format;
    std::uint32_t width;
    std::uint32_t height;
};

// Recognises the format from the first bytes.
std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t> bytes);
// Reads the format and the declared size without decoding pixels.
Result<ImageHeader, ImageError> readImageHeader(std::span<const std::uint8_t> bytes);

Result<BgraImage, ImageError> decodeImage(std::span<const std::uint8_t> bytes, const DecodeOptions& options = {});
Result<BgraImage, ImageError> decodeImageFile(const std::filesystem::path& file, const DecodeOptions& options = {});

const char* imageFormatName(ImageFormat format);

}  // namespace platform::image
