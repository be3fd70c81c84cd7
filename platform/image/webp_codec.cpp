#include <webp/decode.h>

#include "platform/image/codecs.h"

namespace platform::image::detail {
namespace {

const char* statusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
        case VP8_STATUS_SUSPENDED: return "suspended";
        case VP8_STATUS_USER_ABORT: return "aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data (truncated)";
        default: return "unknown error";
    }
}

}  // namespace

Result<ImageHeader, ImageError> readWebpHeader(std::span<const std::uint8_t> bytes) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK)
        return Err(ImageError{ImageError::Kind::corrupt, std::string("WebP header unreadable: ") + statusText(status)});
    return ImageHeader{ImageFormat::webp, static_cast<std::uint32_t>(features.width),
                       static_cast<std::uint32_t>(features.height)};
}

Result<Decoded, ImageError> decodeWebp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return Err(ImageError{ImageError::Kind::corrupt, "WebP decoder could not be made"});
    VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
    if (status != VP8_STATUS_OK)
        return Err(ImageError{ImageError::Kind::corrupt, std::string("WebP header unreadable: ") + statusText(status)});
    if (config.input.has_animation)
        return Err(ImageError{ImageError::Kind::unsupportedFormat, "animated WebP is not supported"});
    const auto width = static_cast<std::uint32_t>(config.input.width);
    const auto height = static_cast<std::uint32_t>(config.input.height);
    if (auto size = checkDeclaredSize(ImageFormat::webp, width, height, limits); !size) return Err(size.error());

    Decoded decoded{allocateImage(width, height)};
    config.output.colorspace = MODE_bgrA;  // premultiplied BGRA
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = decoded.image.pixels.data();
    config.output.u.RGBA.stride = static_cast<int>(decoded.image.stride());
    config.output.u.RGBA.size = decoded.image.pixels.size();
    status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return Err(ImageError{ImageError::Kind::corrupt, std::string("WebP data is damaged: ") + statusText(status)});
    return decoded;
}

}  // namespace platform::image::detail
