#include "platform/image/png_encode.h"

#include <png.h>

#include <cstring>

#include "platform/files/atomic_write.h"

namespace platform::image {

Result<std::vector<std::uint8_t>, std::string> encodePng(const std::uint8_t* pixels, int width, int height,
                                                         std::size_t stride) {
    if (width <= 0 || height <= 0 || pixels == nullptr || stride < static_cast<std::size_t>(width) * 4)
        return Err(std::string("cannot encode an empty picture as PNG"));
    // PNG keeps straight alpha: undo the premultiplication on a packed copy.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> straight(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(straight.data() + rowBytes * y, pixels + stride * static_cast<std::size_t>(y), rowBytes);
    unpremultiplyInPlace(straight.data(), straight.size() / 4);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, straight.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return Err("PNG encoding failed: " + message);
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, straight.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return Err("PNG encoding failed: " + message);
    }
    bytes.resize(size);
    return bytes;
}

Result<std::vector<std::uint8_t>, std::string> encodePng(const BgraImage& image) {
    return encodePng(image.pixels.data(), image.width, image.height, image.stride());
}

Result<void, std::string> writePngFile(const std::filesystem::path& file, const BgraImage& image, mode_t mode) {
    auto bytes = encodePng(image);
    if (!bytes) return Err(bytes.error());
    return files::writeAtomically(
        file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), mode);
}

}  // namespace platform::image
