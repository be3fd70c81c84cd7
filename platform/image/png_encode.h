#pragma once
// Writing a BGRA premultiplied picture as a PNG file (frame dumps, test
// artifacts). The file is written beside its final name and renamed over it,
// so a reader never sees half a picture.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/image/bgra_image.h"
#include "platform/result.h"

namespace platform::image {

// The PNG bytes of a picture (straight alpha, 8 bits per channel).
Result<std::vector<std::uint8_t>, std::string> encodePng(const BgraImage& image);
Result<std::vector<std::uint8_t>, std::string> encodePng(const std::uint8_t* pixels, int width, int height,
                                                         std::size_t stride);

Result<void, std::string> writePngFile(const std::filesystem::path& file, const BgraImage& image,
                                       mode_t mode = 0644);

}  // namespace platform::image
