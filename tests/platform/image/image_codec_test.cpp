#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <cstring>

#include "platform/image/image_decode.h"
#include "platform/image/png_encode.h"
#include "platform/image/resample.h"
#include "tests/platform/temp_dir.h"

using namespace platform::image;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Straight-alpha BGRA test picture: colour ramps and an alpha ramp.
Bytes straightPattern(int width, int height, bool opaque) {
    Bytes pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<std::uint8_t>(128 + (x + y) % 64);
            p[3] = opaque ? 255 : static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
        }
    return pixels;
}

Bytes premultiplied(Bytes pixels) {
    premultiplyInPlace(pixels.data(), pixels.size() / 4);
    return pixels;
}

Bytes encodeWithLibpng(const Bytes& bgra, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, bgra.data(), 0, nullptr));
    out.resize(size);
    return out;
}

Bytes encodeWithTurbojpeg(const Bytes& bgra, int width, int height) {
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(handle, bgra.data(), width, width * 4, height, TJPF_BGRA, &jpeg, &size, TJSAMP_444, 95, 0), 0);
    Bytes out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

Bytes encodeWithLibwebp(const Bytes& bgra, int width, int height) {
    std::uint8_t* webp = nullptr;
    const std::size_t size = WebPEncodeLosslessBGRA(bgra.data(), width, height, width * 4, &webp);
    EXPECT_GT(size, 0u);
    Bytes out(webp, webp + size);
    WebPFree(webp);
    return out;
}

DecodeOptions withLimits(std::uint32_t maxWidth, std::uint32_t maxHeight, std::uint64_t maxPixels) {
    DecodeOptions options;
    options.limits.maxWidth = maxWidth;
    options.limits.maxHeight = maxHeight;
    options.limits.maxPixels = maxPixels;
    return options;
}

DecodeOptions withMaxSide(int side) {
    DecodeOptions options;
    options.maxSide = side;
    return options;
}

int maxDifference(const Bytes& a, const Bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

}  // namespace

TEST(ImageDecode, RoundTripsEachFormatIntoPremultipliedBgra) {
    constexpr int w = 37, h = 23;
    const Bytes translucent = straightPattern(w, h, false);
    const Bytes opaque = straightPattern(w, h, true);
    struct Case {
        const char* name;
        Bytes file;
        Bytes expected;
        int tolerance;
        ImageFormat format;
    };
    const Case cases[] = {
        {"png", encodeWithLibpng(translucent, w, h), premultiplied(translucent), 0, ImageFormat::png},
        {"webp", encodeWithLibwebp(translucent, w, h), premultiplied(translucent), 1, ImageFormat::webp},
        {"jpeg", encodeWithTurbojpeg(opaque, w, h), opaque, 12, ImageFormat::jpeg},  // lossy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto header = readImageHeader(c.file);
        ASSERT_TRUE(header.ok()) << header.error().message;
        EXPECT_EQ(header->format, c.format);
        EXPECT_EQ(header->width, static_cast<std::uint32_t>(w));
        EXPECT_EQ(header->height, static_cast<std::uint32_t>(h));
        auto image = decodeImage(c.file);
        ASSERT_TRUE(image.ok()) << image.error().message;
        ASSERT_EQ(image->width, w);
        ASSERT_EQ(image->height, h);
        EXPECT_LE(maxDifference(image->pixels, c.expected), c.tolerance);
    }
}

TEST(ImageDecode, RefusesADeclaredHugeSizeBeforeDecoding) {
    // A PNG that is only a header declaring 100000 × 100000 pixels and no
    // pixel data: refused as too large (decoding would have reported damage).
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                 0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    auto huge = decodeImage(png);
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().kind, ImageError::Kind::tooLarge);
    EXPECT_NE(huge.error().message.find("100000x100000"), std::string::npos) << huge.error().message;

    // Each format against the caller's own limits.
    const Bytes opaque = straightPattern(64, 16, true);
    const Bytes files[] = {encodeWithLibpng(opaque, 64, 16), encodeWithTurbojpeg(opaque, 64, 16),
                           encodeWithLibwebp(opaque, 64, 16)};
    const DecodeOptions limits[] = {withLimits(63, 100, 10000), withLimits(100, 15, 10000), withLimits(100, 100, 1023)};
    for (const Bytes& file : files)
        for (const DecodeOptions& limit : limits) {
            auto refused = decodeImage(file, limit);
            ASSERT_FALSE(refused.ok());
            EXPECT_EQ(refused.error().kind, ImageError::Kind::tooLarge) << refused.error().message;
        }
    EXPECT_TRUE(decodeImage(files[0], withLimits(64, 16, 1024)).ok());
}

TEST(ImageDecode, TruncatedCorruptAndForeignDataGiveClearErrors) {
    const Bytes opaque = straightPattern(48, 48, true);
    const Bytes files[] = {encodeWithLibpng(opaque, 48, 48), encodeWithTurbojpeg(opaque, 48, 48),
                           encodeWithLibwebp(opaque, 48, 48)};
    for (const Bytes& file : files) {
        // Cut in the header, in the middle and inside the last data (a PNG's
        // trailing IEND chunk alone is not needed for a complete picture).
        for (std::size_t keep : {std::size_t{20}, file.size() / 2, file.size() - 16}) {
            const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
            auto result = decodeImage(cut);
            ASSERT_FALSE(result.ok()) << "kept " << keep << " of " << file.size();
            EXPECT_EQ(result.error().kind, ImageError::Kind::corrupt) << result.error().message;
            EXPECT_FALSE(result.error().message.empty());
        }
    }
    // Damaged PNG pixel data (fails its checksum).
    Bytes damaged = files[0];
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 8; ++i) damaged[i] ^= 0x5A;
    auto broken = decodeImage(damaged);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind, ImageError::Kind::corrupt);

    const std::string gif = "GIF89a\x01\x00\x01\x00";
    auto foreign = decodeImage({reinterpret_cast<const std::uint8_t*>(gif.data()), gif.size()});
    ASSERT_FALSE(foreign.ok());
    EXPECT_EQ(foreign.error().kind, ImageError::Kind::unsupportedFormat);
    EXPECT_EQ(decodeImage(Bytes{}).error().kind, ImageError::Kind::unsupportedFormat);

    TempDir dir;
    auto missing = decodeImageFile(dir / "nothing.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, ImageError::Kind::unreadable);
    EXPECT_NE(missing.error().message.find("nothing.png"), std::string::npos);
}

TEST(ImageDecode, TurnsExifOrientedJpegUpright) {
    // 16 × 8: left half red, right half blue, stored with orientation 6
    // (to be turned clockwise): upright it is 8 × 16, red on top.
    Bytes pixels(16 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = &pixels[(y * 16 + x) * 4];
            p[0] = x < 8 ? 0 : 255;
            p[1] = 0;
            p[2] = x < 8 ? 255 : 0;
            p[3] = 255;
        }
    Bytes jpeg = encodeWithTurbojpeg(pixels, 16, 8);
    // APP1 "Exif": big-endian TIFF with one IFD entry, tag 0x0112 SHORT 6.
    const Bytes app1 = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                        0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());

    auto upright = decodeImage(jpeg);
    ASSERT_TRUE(upright.ok()) << upright.error().message;
    ASSERT_EQ(upright->width, 8);
    ASSERT_EQ(upright->height, 16);
    EXPECT_GT(upright->row(3)[4 * 4 + 2], 200);  // red on top
    EXPECT_GT(upright->row(12)[4 * 4 + 0], 200);  // blue below

    DecodeOptions asStored;
    asStored.applyOrientation = false;
    auto stored = decodeImage(jpeg, asStored);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->width, 16);
}

TEST(ImageDecode, ScalesDownToTheLongestSide) {
    const Bytes wide(4000u * 1000 * 4, 0xFF);
    auto image = decodeImage(encodeWithLibpng(wide, 4000, 1000), withMaxSide(2048));
    ASSERT_TRUE(image.ok()) << image.error().message;
    EXPECT_EQ(image->width, 2048);
    EXPECT_EQ(image->height, 512);
    EXPECT_EQ(image->row(300)[4 * 1000 + 3], 255);

    const Bytes small = straightPattern(20, 10, true);
    auto kept = decodeImage(encodeWithLibpng(small, 20, 10), withMaxSide(2048));
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept->width, 20);

    // Area averaging: black and white side by side make mid grey.
    BgraImage pair{2, 1, {0, 0, 0, 255, 255, 255, 255, 255}};
    const BgraImage grey = scaleDown(pair, 1, 1);
    EXPECT_EQ(grey.pixels, (Bytes{128, 128, 128, 255}));
    EXPECT_EQ(fitWithin(1000, 4000, 2048).width, 512);
}

TEST(PngEncode, WritesAPictureThatDecodesToTheSamePixels) {
    BgraImage image{37, 23, premultiplied(straightPattern(37, 23, false))};
    TempDir dir;
    const auto file = dir / "frame.png";
    ASSERT_TRUE(writePngFile(file, image).ok());
    auto back = decodeImageFile(file);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->width, 37);
    EXPECT_EQ(maxDifference(back->pixels, image.pixels), 0);
    // Replaced whole, leaving no temporary file beside it.
    ASSERT_TRUE(writePngFile(file, BgraImage{1, 1, {0, 0, 255, 255}}).ok());
    EXPECT_EQ(decodeImageFile(file)->width, 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    EXPECT_FALSE(encodePng(BgraImage{}).ok());
}
