// PNG through libpng's simplified API, which keeps libpng's longjmp error
// handling inside the library.
#include <png.h>

#include <cstring>

#include "platform/image/codecs.h"
#include "platform/image/orientation.h"

namespace platform::image::detail {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
};

}  // namespace

Result<ImageHeader, ImageError> readPngHeader(std::span<const std::uint8_t> bytes) {
    // The signature, then the IHDR chunk: length 13, type, width, height.
    if (bytes.size() < 8 + 8 + 13 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return Err(ImageError{ImageError::Kind::corrupt, "PNG header is missing or truncated"});
    return ImageHeader{ImageFormat::png, bigEndian32(bytes.data() + 16), bigEndian32(bytes.data() + 20)};
}

Result<Decoded, ImageError> decodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    auto header = readPngHeader(bytes);
    if (!header) return Err(header.error());
    if (auto size = checkDeclaredSize(ImageFormat::png, header->width, header->height, limits); !size)
        return Err(size.error());

    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
        return Err(ImageError{ImageError::Kind::corrupt, std::string("PNG header unreadable: ") + png.image.message});
    if (png.image.width != header->width || png.image.height != header->height)
        return Err(ImageError{ImageError::Kind::corrupt, "PNG header is inconsistent"});
    png.image.format = PNG_FORMAT_BGRA;
    Decoded decoded{allocateImage(header->width, header->height)};
    if (!png_image_finish_read(&png.image, nullptr, decoded.image.pixels.data(),
                               static_cast<png_int_32>(decoded.image.stride()), nullptr))
        return Err(ImageError{ImageError::Kind::corrupt, std::string("PNG data is damaged: ") + png.image.message});
    premultiplyInPlace(decoded.image.pixels.data(), decoded.image.pixels.size() / 4);
    decoded.orientation = pngExifOrientation(bytes);
    return decoded;
}

}  // namespace platform::image::detail
