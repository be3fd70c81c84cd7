#include "platform/image/orientation.h"

#include <cstring>
#include <utility>

namespace platform::image {
namespace {

struct TiffReader {
    std::span<const std::uint8_t> data;
    bool bigEndian = false;

    bool has(std::size_t offset, std::size_t count) const {
        return offset <= data.size() && count <= data.size() - offset;
    }
    std::uint16_t u16(std::size_t at) const {
        return bigEndian ? static_cast<std::uint16_t>(data[at] << 8 | data[at + 1])
                         : static_cast<std::uint16_t>(data[at + 1] << 8 | data[at]);
    }
    std::uint32_t u32(std::size_t at) const {
        return bigEndian ? (std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                            std::uint32_t{data[at + 2]} << 8 | data[at + 3])
                         : (std::uint32_t{data[at + 3]} << 24 | std::uint32_t{data[at + 2]} << 16 |
                            std::uint32_t{data[at + 1]} << 8 | data[at]);
    }
};

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

int exifOrientation(std::span<const std::uint8_t> tiff) {
    TiffReader r{tiff};
    if (!r.has(0, 8)) return 1;
    if (tiff[0] == 'M' && tiff[1] == 'M') r.bigEndian = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
    if (r.u16(2) != 42) return 1;
    const std::uint32_t ifd = r.u32(4);
    if (!r.has(ifd, 2)) return 1;
    const unsigned entries = r.u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        const std::size_t entry = ifd + 2 + std::size_t{i} * 12;
        if (!r.has(entry, 12)) return 1;
        if (r.u16(entry) != 0x0112) continue;
        const bool isShort = r.u16(entry + 2) == 3 && r.u32(entry + 4) >= 1;
        const int value = isShort ? r.u16(entry + 8) : 1;
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

int jpegExifOrientation(std::span<const std::uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 1;
    std::size_t at = 2;
    // Exif lives in an APP1 segment among the markers before the scan.
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) return 1;
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) { ++at; continue; }
        if (marker == 0xDA || marker == 0xD9) return 1;
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) return 1;
        const std::uint8_t* payload = jpeg.data() + at + 4;
        const std::size_t payloadSize = length - 2;
        if (marker == 0xE1 && payloadSize >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0)
            return exifOrientation({payload + 6, payloadSize - 6});
        at += 2 + length;
    }
    return 1;
}

int pngExifOrientation(std::span<const std::uint8_t> png) {
    std::size_t at = 8;  // after the signature
    while (at + 12 <= png.size()) {
        const std::uint32_t length = bigEndian32(png.data() + at);
        const std::uint8_t* type = png.data() + at + 4;
        if (length > png.size() - at - 12) return 1;
        if (std::memcmp(type, "eXIf", 4) == 0) return exifOrientation({png.data() + at + 8, length});
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return 1;
        at += 12 + std::size_t{length};
    }
    return 1;
}

BgraImage applyExifOrientation(BgraImage image, int orientation) {
    if (orientation < 2 || orientation > 8 || image.empty()) return image;
    const bool swaps = orientation >= 5;
    BgraImage out;
    out.width = swaps ? image.height : image.width;
    out.height = swaps ? image.width : image.height;
    out.pixels.resize(image.pixels.size());
    const int w = image.width, h = image.height;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = image.row(y);
        for (int x = 0; x < w; ++x) {
            int dx = x, dy = y;
            switch (orientation) {
                case 2: dx = w - 1 - x; break;                    // mirrored
                case 3: dx = w - 1 - x; dy = h - 1 - y; break;    // upside down
                case 4: dy = h - 1 - y; break;                    // mirrored vertically
                case 5: dx = y; dy = x; break;                    // transposed
                case 6: dx = h - 1 - y; dy = x; break;            // turn clockwise
                case 7: dx = h - 1 - y; dy = w - 1 - x; break;    // transversed
                case 8: dx = y; dy = w - 1 - x; break;            // turn anticlockwise
                default: break;
            }
            std::memcpy(out.row(dy) + std::size_t(dx) * 4, src + std::size_t(x) * 4, 4);
        }
    }
    return out;
}

}  // namespace platform::image
