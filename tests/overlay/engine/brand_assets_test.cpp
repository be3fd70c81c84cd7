#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <fstream>
#include <future>

#include "overlay/engine/brand_asset_texture_cache.h"
#include "overlay/engine/card_atlas.h"
#include "overlay/engine/channel_logo_asset.h"
#include "overlay/engine/metal_render_context.h"
#include "platform/gpu/resources.h"
#include "tests/overlay/engine/overlay_test_support.h"
#include "tests/platform/temp_dir.h"

namespace {

using platform::image::BgraImage;

BgraImage solid(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    BgraImage image{width, height, {}};
    image.pixels.resize(image.stride() * height);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = b;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = r;
        image.pixels[i + 3] = 255;
    }
    return image;
}

void writePng(const std::filesystem::path& file, const BgraImage& image) {
    ASSERT_TRUE(platform::image::writePngFile(file, image).ok()) << file;
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::uint32_t crc32(const std::uint8_t* data, size_t length) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG that declares a size far beyond any limit, with no pixel data behind it.
std::vector<std::uint8_t> pngDeclaring(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    auto be32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(v >> shift));
    };
    be32(width);
    be32(height);
    for (std::uint8_t b : {8, 6, 0, 0, 0}) bytes.push_back(b);
    be32(crc32(bytes.data() + 12, 17));
    return bytes;
}

// Card cells coloured by (rank, suit): red 200, green = suit × 60, blue = rank × 16; the back is grey.
BgraImage atlasPicture(int rows) {
    BgraImage image = solid(13 * 512, rows, 0, 0, 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = image.row(y) + x * 4;
            const int row = y / 512, column = x / 512;
            if (row < 4) {
                p[0] = std::uint8_t(column * 16), p[1] = std::uint8_t(row * 60), p[2] = 200;
            } else {
                p[0] = p[1] = p[2] = 90;
            }
        }
    return image;
}

void waitForLoads(const auto& asset) {
    std::promise<void> done;
    asset->afterQueuedLoads([&] { done.set_value(); });
    done.get_future().wait();
}

void setMtime(const std::filesystem::path& file, time_t seconds) {
    utimbuf times{seconds, seconds};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

}  // namespace

TEST(CardAtlas, ParsesCardCodes) {
    const std::pair<const char*, std::optional<CardAtlas::Card>> cases[] = {
        {"As", CardAtlas::Card{12, 3}}, {" 10h\n", CardAtlas::Card{8, 2}}, {"td", CardAtlas::Card{8, 1}},
        {"Kc", CardAtlas::Card{11, 0}}, {"2D", CardAtlas::Card{0, 1}},     {"1h", std::nullopt},
        {"10", std::nullopt},           {"Ahs", std::nullopt},              {"Xs", std::nullopt},
        {"Ax", std::nullopt},           {"", std::nullopt},                 {"A♠", std::nullopt},
    };
    for (const auto& [code, card] : cases) EXPECT_EQ(CardAtlas::parseCard(code), card) << code;

    CardAtlas atlas;
    atlas.atlasSize = {6656, 2560};
    const auto as = *atlas.uvRect("As");
    EXPECT_NEAR(as[0], 0.923077, 1e-6);
    EXPECT_NEAR(as[1], 0.615625, 1e-6);
    EXPECT_NEAR(as[2], 1.0, 1e-6);
    EXPECT_NEAR(as[3], 0.784375, 1e-6);
    const auto back = atlas.backUVRect();
    EXPECT_NEAR(back[1], 0.815625, 1e-6);
    EXPECT_NEAR(back[2], 0.076923, 1e-6);
    EXPECT_NEAR(back[3], 0.984375, 1e-6);
}

TEST(CardAtlas, LoadsEveryCardFaceAndRefusesBadAtlases) {
    TempDir good, corrupt, oversize, missing;
    writePng(good / "card_atlas.png", atlasPicture(2600));  // taller than five rows: cut
    writePng(good / "fc_brand.png", solid(300, 80, 255, 255, 255));
    writeBytes(corrupt / "card_atlas.png", {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5});
    writeBytes(corrupt / "fc_brand.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    writeBytes(oversize / "card_atlas.png", pngDeclaring(60000, 60000));

    auto device = overlay_test::device();
    setenv("FC_RESOURCES_DIR", good.path().c_str(), 1);
    unsetenv("FC_CARD_ATLAS_FULL");
    auto defaultDevice = MetalRenderContext::systemDefaultDevice();
    ASSERT_TRUE(defaultDevice.ok());
    auto shared = CardAtlas::forDevice(*defaultDevice);
    ASSERT_TRUE(shared);
    EXPECT_EQ(CardAtlas::forDevice(*defaultDevice), shared);  // the same instance
    auto atlas = CardAtlas::forDevice(device);                  // another device: its own copy
    ASSERT_TRUE(atlas);
    EXPECT_NE(atlas, shared);
    EXPECT_EQ(atlas->atlasSize[0], 6656);
    EXPECT_EQ(atlas->atlasSize[1], 2560);
    EXPECT_TRUE(FCBrandAsset::forDevice(*defaultDevice));

    // Every card face samples its own cell, and the back the grey cell.
    std::vector<std::string> codes;
    for (const char* rank : {"2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"})
        for (const char* suit : {"c", "d", "h", "s"}) codes.push_back(std::string(rank) + suit);
    auto sample = [&](const std::array<float, 4>& uv) {
        const auto x = std::uint32_t((uv[0] + uv[2]) / 2 * atlas->atlasSize[0]);
        const auto y = std::uint32_t((uv[1] + uv[3]) / 2 * atlas->atlasSize[1]);
        std::uint8_t pixel[4];
        atlas->texture->getBytes(pixel, 4, {{x, y}, {1, 1, 1}});
        return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
    };
    for (const std::string& code : codes) {
        const auto card = *CardAtlas::parseCard(code);
        EXPECT_EQ(sample(*atlas->uvRect(code)), (std::array<int, 3>{card.rank * 16, card.suit * 60, 200})) << code;
    }
    EXPECT_EQ(sample(atlas->backUVRect()), (std::array<int, 3>{90, 90, 90}));

    // Bad files: a clear error line and no atlas (the renderer draws placeholders).
    setenv("FC_RESOURCES_DIR", corrupt.path().c_str(), 1);
    auto broken = CardAtlas::load(device);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().rfind("[NativeOverlay/CardAtlas] MTKTextureLoader failed: ", 0), 0u) << broken.error();
    auto brokenMark = FCBrandAsset::load(device);
    ASSERT_FALSE(brokenMark.ok());
    EXPECT_EQ(brokenMark.error().rfind("[NativeOverlay/FCBrandAsset] MTKTextureLoader failed: ", 0), 0u);

    setenv("FC_RESOURCES_DIR", oversize.path().c_str(), 1);
    auto huge = CardAtlas::load(device);
    ASSERT_FALSE(huge.ok());
    EXPECT_NE(huge.error().find("60000"), std::string::npos) << huge.error();

    setenv("FC_RESOURCES_DIR", missing.path().c_str(), 1);
    auto absent = CardAtlas::load(device);
    ASSERT_FALSE(absent.ok());
    EXPECT_EQ(absent.error(),
              "[NativeOverlay/CardAtlas] card_atlas.png not in bundle — falling back to placeholder rects");
    unsetenv("FC_RESOURCES_DIR");
}

TEST(BrandAssetTextureCache, FollowsTheFolder) {
    TempDir folder;
    auto cache = BrandAssetTextureCache::create(overlay_test::device(), folder.path());
    writePng(folder / "Sponsor.PNG", solid(4000, 1000, 10, 20, 30));
    writeBytes(folder / "broken.webp", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'});
    writeBytes(folder / "huge.png", pngDeclaring(30000, 30000));
    writeBytes(folder / "notes.txt", {'x'});
    writeBytes(folder / "anim.gif", {'G', 'I', 'F'});

    cache->poll(10);
    waitForLoads(cache);
    auto sponsor = cache->texture("Sponsor.PNG");
    ASSERT_TRUE(sponsor);
    EXPECT_EQ(sponsor->width(), 2048u);  // longer side limited to 2048
    EXPECT_EQ(sponsor->height(), 512u);
    EXPECT_GT(sponsor->mipmapLevelCount(), 1u);
    EXPECT_FALSE(cache->texture("broken.webp"));
    EXPECT_FALSE(cache->texture("huge.png"));
    EXPECT_FALSE(cache->texture("notes.txt"));
    EXPECT_EQ(cache->generation(), 3);  // one per finished load, failures included

    cache->poll(10.5);  // under a second: nothing listed
    cache->poll(11);    // latched failures and unchanged files: nothing queued
    waitForLoads(cache);
    EXPECT_EQ(cache->generation(), 3);

    // Overwritten: reloaded once; deleted: gone with one generation step.
    writePng(folder / "Sponsor.PNG", solid(100, 50, 1, 2, 3));
    setMtime(folder / "Sponsor.PNG", 2000000000);
    cache->poll(12);
    waitForLoads(cache);
    EXPECT_EQ(cache->texture("Sponsor.PNG")->width(), 100u);
    EXPECT_EQ(cache->generation(), 4);
    std::filesystem::remove(folder / "Sponsor.PNG");
    std::filesystem::remove(folder / "broken.webp");  // had failed: no generation step of its own
    cache->poll(13);
    EXPECT_FALSE(cache->texture("Sponsor.PNG"));
    EXPECT_EQ(cache->generation(), 5);
}

TEST(ChannelLogoAsset, ShowsTheFirstImageAndClearsOnRemoval) {
    TempDir folder;
    auto logo = ChannelLogoAsset::create(overlay_test::device(), folder.path());
    writePng(folder / "m-logo.png", solid(64, 32, 0, 0, 255));
    writePng(folder / "z-logo.png", solid(16, 16, 0, 255, 0));
    logo->poll(5);
    waitForLoads(logo);
    ASSERT_TRUE(logo->texture());
    EXPECT_EQ(logo->texture()->width(), 64u);
    EXPECT_EQ(logo->generation(), 1);

    writePng(folder / "a-logo.png", solid(8, 8, 0, 255, 0));  // sorts first: becomes the logo
    logo->poll(6);
    waitForLoads(logo);
    EXPECT_EQ(logo->texture()->width(), 8u);
    EXPECT_EQ(logo->generation(), 2);

    for (const char* name : {"a-logo.png", "m-logo.png", "z-logo.png"}) std::filesystem::remove(folder / name);
    logo->poll(7);
    EXPECT_FALSE(logo->texture());
    EXPECT_EQ(logo->generation(), 3);

    writeBytes(folder / "logo.jpg", {0xFF, 0xD8, 0xFF, 0x00});
    logo->poll(8);
    waitForLoads(logo);
    EXPECT_FALSE(logo->texture());  // latched
    EXPECT_EQ(logo->generation(), 4);
    std::filesystem::remove(folder / "logo.jpg");
    logo->poll(9);
    EXPECT_EQ(logo->generation(), 4);  // nothing was shown: nothing to clear
}
