#include "platform/image/image_decode.h"

#include <cstring>

#include "platform/files/atomic_write.h"
#include "platform/image/codecs.h"
#include "platform/image/orientation.h"
#include "platform/image/resample.h"

namespace platform::image {

const char* imageFormatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::png: return "PNG";
        case ImageFormat::jpeg: return "JPEG";
        case ImageFormat::webp: return "WebP";
    }
    return "image";
}

std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageFormat::jpeg;
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
        return ImageFormat::webp;
    return std::nullopt;
}

Result<ImageHeader, ImageError> readImageHeader(std::span<const std::uint8_t> bytes) {
    const auto format = sniffImageFormat(bytes);
    if (!format) return Err(ImageError{ImageError::Kind::unsupportedFormat, "not a PNG, JPEG or WebP file"});
    switch (*format) {
        case ImageFormat::png: return detail::readPngHeader(bytes);
        case ImageFormat::jpeg: return detail::readJpegHeader(bytes);
        case ImageFormat::webp: return detail::readWebpHeader(bytes);
    }
    return Err(ImageError{ImageError::Kind::unsupportedFormat, "unknown image format"});
}

Result<BgraImage, ImageError> decodeImage(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
    const auto format = sniffImageFormat(bytes);
    if (!format) return Err(ImageError{ImageError::Kind::unsupportedFormat, "not a PNG, JPEG or WebP file"});
    auto decoded = *format == ImageFormat::png    ? detail::decodePng(bytes, options.limits)
                   : *format == ImageFormat::jpeg ? detail::decodeJpeg(bytes, options.limits)
                                                  : detail::decodeWebp(bytes, options.limits);
    if (!decoded) return Err(decoded.error());
    BgraImage image = std::move(decoded->image);
    if (options.applyOrientation) image = applyExifOrientation(std::move(image), decoded->orientation);
    if (options.maxSide) {
        const Size target = fitWithin(image.width, image.height, *options.maxSide);
        if (target.width != image.width || target.height != image.height)
            image = scaleDown(image, target.width, target.height);
    }
    return image;
}

Result<BgraImage, ImageError> decodeImageFile(const std::filesystem::path& file, const DecodeOptions& options) {
    auto bytes = files::readFile(file, options.limits.maxFileBytes);
    if (!bytes) return Err(ImageError{ImageError::Kind::unreadable, file.string() + ": " + bytes.error()});
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    auto image = decodeImage({data, bytes->size()}, options);
    if (!image) return Err(ImageError{image.error().kind, file.string() + ": " + image.error().message});
    return image;
}

namespace detail {

Result<void, ImageError> checkDeclaredSize(ImageFormat format, std::uint64_t width, std::uint64_t height,
                                           const DecodeLimits& limits) {
    const std::string name = imageFormatName(format);
    if (width == 0 || height == 0)
        return Err(ImageError{ImageError::Kind::corrupt, name + " header declares an empty picture"});
    if (width > limits.maxWidth || height > limits.maxHeight || width * height > limits.maxPixels)
        return Err(ImageError{ImageError::Kind::tooLarge,
                              name + " picture of " + std::to_string(width) + "x" + std::to_string(height) +
                                  " pixels exceeds the limit of " + std::to_string(limits.maxWidth) + "x" +
                                  std::to_string(limits.maxHeight) + " and " + std::to_string(limits.maxPixels) +
                                  " pixels"});
    return {};
}

BgraImage allocateImage(std::uint32_t width, std::uint32_t height) {
    BgraImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(image.stride() * height);
    return image;
}

}  // namespace detail
}  // namespace platform::image
