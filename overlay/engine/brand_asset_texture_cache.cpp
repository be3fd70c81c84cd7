#include "overlay/engine/brand_asset_texture_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "core/services/log.h"
#include "platform/gpu/command_buffer.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resources.h"
#include "platform/image/resample.h"

namespace {
constexpr double kSecondsFrom1970To2001 = 978307200.0;
}

bool isOverlayImageFileName(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::string_view ext : {".png", ".jpg", ".jpeg", ".webp"})
        if (lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return true;
    return false;
}

double overlayFileModificationTime(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return 0;
    return static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9 - kSecondsFrom1970To2001;
}

platform::image::DecodeLimits overlayImageLimits() {
    platform::image::DecodeLimits limits;
    limits.maxWidth = 16384;
    limits.maxHeight = 16384;
    limits.maxPixels = 64ull * 1024 * 1024;
    limits.maxFileBytes = 64u * 1024 * 1024;
    return limits;
}

platform::Result<platform::image::BgraImage, std::string> decodeOverlayImage(const std::filesystem::path& file,
                                                                             int maxPixelSize) {
    platform::image::DecodeOptions options;
    options.limits = overlayImageLimits();
    options.maxSide = maxPixelSize;
    options.applyOrientation = true;
    auto image = platform::image::decodeImageFile(file, options);
    if (!image.ok()) return platform::Err{image.error().message};
    if (image->empty()) return platform::Err{std::string("the image has no pixels")};
    return std::move(*image);
}

platform::Result<std::shared_ptr<platform::gpu::Texture>, std::string> makeOverlayTexture(
    platform::gpu::Device& device, const platform::image::BgraImage& image, const std::string& label) {
    if (image.empty()) return platform::Err{std::string("the image has no pixels")};
    platform::gpu::TextureDescriptor descriptor;
    descriptor.pixelFormat = platform::gpu::PixelFormat::bgra8Unorm;
    descriptor.width = static_cast<std::uint32_t>(image.width);
    descriptor.height = static_cast<std::uint32_t>(image.height);
    descriptor.mipmapLevelCount = platform::gpu::fullMipLevelCount(descriptor.width, descriptor.height);
    descriptor.usage = platform::gpu::textureUsageShaderRead;
    descriptor.label = label;
    auto texture = device.makeTexture(descriptor);
    if (!texture.ok()) return platform::Err{texture.error()};
    (*texture)->replaceRegion({{0, 0}, {descriptor.width, descriptor.height, 1}}, 0, image.pixels.data(),
                              image.stride());
    if (descriptor.mipmapLevelCount > 1) {
        auto queue = device.makeCommandQueue();
        auto buffer = queue ? queue->makeCommandBuffer() : nullptr;
        auto blit = buffer ? buffer->makeBlitCommandEncoder() : nullptr;
        if (blit) {
            blit->label = label + ".Mipmaps";
            blit->generateMipmaps(*texture);
            blit->endEncoding();
            buffer->commit();
            buffer->waitUntilCompleted();
            if (buffer->status() == platform::gpu::CommandBufferStatus::error)
                return platform::Err{"mipmap generation failed: " + buffer->errorText()};
        }
    }
    return *texture;
}

std::shared_ptr<BrandAssetTextureCache> BrandAssetTextureCache::create(std::shared_ptr<platform::gpu::Device> device,
                                                                       std::filesystem::path directory) {
    return std::shared_ptr<BrandAssetTextureCache>(new BrandAssetTextureCache(std::move(device), std::move(directory)));
}

BrandAssetTextureCache::BrandAssetTextureCache(std::shared_ptr<platform::gpu::Device> device,
                                               std::filesystem::path directory)
    : device_(std::move(device)),
      directory_(std::move(directory)),
      loadQueue_("feltcast.native-overlay.brand-assets", platform::dispatch::QoS::utility) {}

std::filesystem::path BrandAssetTextureCache::defaultDirectory(const std::filesystem::path& dataRoot) {
    if (const char* env = std::getenv("FC_BRAND_ASSETS_DIR"); env) return env;
    return dataRoot / "assets" / "brand_assets";
}

void BrandAssetTextureCache::poll(double now) {
    std::map<std::string, FileKey> loaded, inFlight;
    {
        std::lock_guard guard(lock_);
        if (now - lastPollAt_ < 1) return;
        lastPollAt_ = now;
        loaded = loadedKeys_;
        inFlight = inFlightKeys_;
    }
    std::vector<std::pair<std::string, FileKey>> current;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!isOverlayImageFileName(name)) continue;
        current.emplace_back(name, FileKey{overlayFileModificationTime(directory_ / name)});
    }
    auto listed = [&](const std::string& name) {
        return std::any_of(current.begin(), current.end(), [&](const auto& entry) { return entry.first == name; });
    };
    std::vector<std::string> removed;
    for (const auto& [name, key] : loaded)
        if (!listed(name)) removed.push_back(name);
    if (!removed.empty()) {
        std::lock_guard guard(lock_);
        bool textureRemoved = false;
        for (const std::string& name : removed) {
            loadedKeys_.erase(name);
            inFlightKeys_.erase(name);
            textureRemoved |= textures_.erase(name) > 0;
        }
        if (textureRemoved) ++generationValue_;
    }
    for (const auto& [name, key] : current) {
        if (auto found = loaded.find(name); found != loaded.end() && found->second == key) continue;
        if (auto found = inFlight.find(name); found != inFlight.end() && found->second == key) continue;
        {
            std::lock_guard guard(lock_);
            inFlightKeys_[name] = key;
        }
        std::weak_ptr<BrandAssetTextureCache> weak = weak_from_this();
        loadQueue_.async([weak, name = name, key = key] {
            if (auto self = weak.lock()) self->load(name, key);
        });
    }
}

void BrandAssetTextureCache::load(const std::string& name, FileKey key) {
    std::shared_ptr<platform::gpu::Texture> texture;
    std::string failure;
    auto image = decodeOverlayImage(directory_ / name, 2048);
    if (image.ok()) {
        auto made = makeOverlayTexture(*device_, *image, "NativeOverlay.BrandAsset");
        if (made.ok()) texture = *made;
        else failure = made.error();
    } else {
        failure = image.error();
    }
    {
        std::lock_guard guard(lock_);
        auto inFlight = inFlightKeys_.find(name);
        if (inFlight == inFlightKeys_.end() || !(inFlight->second == key)) return;  // superseded
        inFlightKeys_.erase(inFlight);
        loadedKeys_[name] = key;
        if (texture) textures_[name] = texture;
        else textures_.erase(name);
        ++generationValue_;
    }
    if (!texture)
        Log::write(Log::general,
                   "[NativeOverlay/BrandAssets] failed to decode " + name + " — hidden (latched until file changes): " +
                       failure,
                   Log::Level::warning);
}

std::int64_t BrandAssetTextureCache::generation() const {
    std::lock_guard guard(lock_);
    return generationValue_;
}

std::shared_ptr<platform::gpu::Texture> BrandAssetTextureCache::texture(const std::string& name) const {
    std::lock_guard guard(lock_);
    auto found = textures_.find(name);
    return found == textures_.end() ? nullptr : found->second;
}

void BrandAssetTextureCache::afterQueuedLoads(std::function<void()> done) const { loadQueue_.async(std::move(done)); }
