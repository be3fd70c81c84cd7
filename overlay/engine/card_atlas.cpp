#include "overlay/engine/card_atlas.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "core/services/log.h"
#include "overlay/engine/brand_asset_texture_cache.h"
#include "overlay/engine/metal_render_context.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resources.h"
#include "platform/paths/paths.h"

namespace {

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The number of characters (code points) of UTF-8 text.
size_t characterCount(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

std::shared_ptr<platform::gpu::Device> defaultDevice() {
    auto device = MetalRenderContext::systemDefaultDevice();
    return device.ok() ? *device : nullptr;
}

std::string mib(const platform::gpu::Texture& texture) {
    std::int64_t bytes = 0;
    std::uint32_t w = texture.width(), h = texture.height();
    for (std::uint32_t level = 0; level < texture.mipmapLevelCount(); ++level) {
        bytes += std::int64_t(w) * h * 4;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return std::to_string(bytes / 1048576);
}

// The process-wide instance and the per-device fallback, shared by both assets.
template <class Asset>
std::shared_ptr<Asset> sharedForDevice(const std::shared_ptr<platform::gpu::Device>& device, const char* tag) {
    static std::once_flag once;
    static std::shared_ptr<Asset> shared;
    std::call_once(once, [] {
        if (auto fallback = defaultDevice()) {
            auto loaded = Asset::load(fallback);
            if (loaded.ok()) shared = *loaded;
        }
    });
    if (!shared) return nullptr;
    if (shared->device == device) return shared;
    Log::write(Log::general,
               std::string(tag) + " device mismatch — singleton bound to " + shared->device->name() +
                   ", caller passed " + (device ? device->name() : std::string("no device")) +
                   ". Falling back to per-call load.",
               Log::Level::warning);
    if (!device) return nullptr;
    auto loaded = Asset::load(device);
    return loaded.ok() ? *loaded : nullptr;
}

platform::Result<void, std::string> failWith(std::string line, Log::Level level) {
    Log::write(Log::general, line, level);
    return platform::Err{std::move(line)};
}

}  // namespace

std::optional<CardAtlas::Card> CardAtlas::parseCard(std::string_view code) {
    code = trimmed(code);
    const size_t length = characterCount(code);
    if (length != 2 && length != 3) return std::nullopt;
    if (code.size() != length) return std::nullopt;  // any non-ASCII character is no rank or suit
    std::string rank(code.substr(0, length - 1));
    for (char& c : rank) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char suitChar = static_cast<char>(std::tolower(static_cast<unsigned char>(code.back())));
    std::optional<int> r;
    if (rank.size() == 1 && rank[0] >= '2' && rank[0] <= '9') r = rank[0] - '2';
    else if (rank == "T" || rank == "10") r = 8;
    else if (rank == "J") r = 9;
    else if (rank == "Q") r = 10;
    else if (rank == "K") r = 11;
    else if (rank == "A") r = 12;
    std::optional<int> s;
    switch (suitChar) {
        case 'c': s = 0; break;
        case 'd': s = 1; break;
        case 'h': s = 2; break;
        case 's': s = 3; break;
        default: break;
    }
    if (!r || !s) return std::nullopt;
    return Card{*r, *s};
}

std::array<float, 4> CardAtlas::cellUV(int row, int column) const {
    const float w = atlasSize[0], h = atlasSize[1];
    return {column * cellSize / w, (row * cellSize + 40) / h, (column + 1) * cellSize / w, (row * cellSize + 472) / h};
}

std::optional<std::array<float, 4>> CardAtlas::uvRect(std::string_view code) const {
    auto card = parseCard(code);
    if (!card) return std::nullopt;
    return cellUV(card->suit, card->rank);
}

platform::Result<std::shared_ptr<CardAtlas>, std::string> CardAtlas::load(
    const std::shared_ptr<platform::gpu::Device>& device) {
    const auto file = platform::paths::resources() / "card_atlas.png";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        auto failed = failWith("[NativeOverlay/CardAtlas] card_atlas.png not in bundle — falling back to placeholder rects",
                               Log::Level::warning);
        return platform::Err{failed.error()};
    }
    platform::image::DecodeOptions options;
    options.limits = overlayImageLimits();
    auto image = platform::image::decodeImageFile(file, options);
    const char* full = std::getenv("FC_CARD_ATLAS_FULL");
    if (image.ok() && !(full && std::string_view(full) == "1")) {
        // Only the five rows of cells are sampled; anything below them stays off the GPU.
        const int rows = std::min(5 * static_cast<int>(cellSize), image->height);
        image->height = rows;
        image->pixels.resize(image->stride() * rows);
    }
    std::shared_ptr<platform::gpu::Texture> texture;
    std::string failure = image.ok() ? std::string() : image.error().message;
    if (image.ok()) {
        auto made = makeOverlayTexture(*device, *image, "NativeOverlay.CardAtlas");
        if (made.ok()) texture = *made;
        else failure = made.error();
    }
    if (!texture) {
        auto failed = failWith("[NativeOverlay/CardAtlas] MTKTextureLoader failed: " + failure, Log::Level::error);
        return platform::Err{failed.error()};
    }
    auto atlas = std::make_shared<CardAtlas>();
    atlas->texture = texture;
    atlas->atlasSize = {float(texture->width()), float(texture->height())};
    atlas->device = device;
    Log::write(Log::general,
               "[NativeOverlay/CardAtlas] loaded card_atlas.png as " + std::to_string(texture->width()) + "×" +
                   std::to_string(texture->height()) + ", " + mib(*texture) + " MB on the GPU",
               Log::Level::default_);
    return atlas;
}

std::shared_ptr<CardAtlas> CardAtlas::forDevice(const std::shared_ptr<platform::gpu::Device>& device) {
    return sharedForDevice<CardAtlas>(device, "[NativeOverlay/CardAtlas]");
}

platform::Result<std::shared_ptr<FCBrandAsset>, std::string> FCBrandAsset::load(
    const std::shared_ptr<platform::gpu::Device>& device) {
    const auto file = platform::paths::resources() / "fc_brand.png";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        auto failed = failWith(
            "[NativeOverlay/FCBrandAsset] fc_brand.png not in bundle — wordmark falls back to placeholder rect",
            Log::Level::warning);
        return platform::Err{failed.error()};
    }
    platform::image::DecodeOptions options;
    options.limits = overlayImageLimits();
    auto image = platform::image::decodeImageFile(file, options);
    std::string failure = image.ok() ? std::string() : image.error().message;
    std::shared_ptr<platform::gpu::Texture> texture;
    if (image.ok()) {
        auto made = makeOverlayTexture(*device, *image, "NativeOverlay.FCBrand");
        if (made.ok()) texture = *made;
        else failure = made.error();
    }
    if (!texture) {
        auto failed = failWith("[NativeOverlay/FCBrandAsset] MTKTextureLoader failed: " + failure, Log::Level::error);
        return platform::Err{failed.error()};
    }
    auto asset = std::make_shared<FCBrandAsset>();
    asset->texture = texture;
    asset->device = device;
    Log::write(Log::general,
               "[NativeOverlay/FCBrandAsset] loaded fc_brand.png (" + std::to_string(texture->width()) + "×" +
                   std::to_string(texture->height()) + ")",
               Log::Level::default_);
    return asset;
}

std::shared_ptr<FCBrandAsset> FCBrandAsset::forDevice(const std::shared_ptr<platform::gpu::Device>& device) {
    return sharedForDevice<FCBrandAsset>(device, "[NativeOverlay/FCBrandAsset]");
}
