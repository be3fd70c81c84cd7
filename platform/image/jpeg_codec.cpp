#include <turbojpeg.h>

#include <cstring>
#include <memory>

#include "platform/image/codecs.h"
#include "platform/image/orientation.h"

namespace platform::image::detail {
namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::string lastError(void* handle) { return tjGetErrorStr2(handle); }

}  // namespace

Result<ImageHeader, ImageError> readJpegHeader(std::span<const std::uint8_t> bytes) {
    Handle handle(tjInitDecompress());
    if (!handle) return Err(ImageError{ImageError::Kind::corrupt, "JPEG decoder could not be made"});
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colorspace) != 0)
        return Err(ImageError{ImageError::Kind::corrupt, "JPEG header unreadable: " + lastError(handle.get())});
    return ImageHeader{ImageFormat::jpeg, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

Result<Decoded, ImageError> decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    Handle handle(tjInitDecompress());
    if (!handle) return Err(ImageError{ImageError::Kind::corrupt, "JPEG decoder could not be made"});
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colorspace) != 0)
        return Err(ImageError{ImageError::Kind::corrupt, "JPEG header unreadable: " + lastError(handle.get())});
    if (auto size = checkDeclaredSize(ImageFormat::jpeg, static_cast<std::uint32_t>(width),
                                      static_cast<std::uint32_t>(height), limits);
        !size)
        return Err(size.error());

    Decoded decoded{allocateImage(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))};
    // TJPF_BGRA fills the alpha byte with 255, so the pixels are already premultiplied.
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), decoded.image.pixels.data(),
                      width, static_cast<int>(decoded.image.stride()), height, TJPF_BGRA, 0) != 0) {
        const std::string message = lastError(handle.get());
        // Many cameras write harmless oddities that libjpeg reports as warnings;
        // a file cut short is a warning too, but its picture is incomplete.
        const bool truncated = message.find("Premature end") != std::string::npos;
        if (tjGetErrorCode(handle.get()) != TJERR_WARNING || truncated)
            return Err(ImageError{ImageError::Kind::corrupt, "JPEG data is damaged: " + message});
    }
    decoded.orientation = jpegExifOrientation(bytes);
    return decoded;
}

}  // namespace platform::image::detail
