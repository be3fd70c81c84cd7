#include "overlay/engine/channel_logo_asset.h"

#include <algorithm>
#include <vector>

#include "core/services/log.h"
#include "overlay/engine/brand_asset_texture_cache.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resources.h"

std::shared_ptr<ChannelLogoAsset> ChannelLogoAsset::create(std::shared_ptr<platform::gpu::Device> device,
                                                           std::filesystem::path directory) {
    return std::shared_ptr<ChannelLogoAsset>(new ChannelLogoAsset(std::move(device), std::move(directory)));
}

ChannelLogoAsset::ChannelLogoAsset(std::shared_ptr<platform::gpu::Device> device, std::filesystem::path directory)
    : device_(std::move(device)),
      directory_(std::move(directory)),
      loadQueue_("feltcast.native-overlay.channel-logo", platform::dispatch::QoS::utility) {
    Log::write(Log::general, "[NativeOverlay/ChannelLogoAsset] watching " + directory_.string(), Log::Level::default_);
}

std::optional<ChannelLogoAsset::FileKey> ChannelLogoAsset::findLogoFile(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (isOverlayImageFileName(name)) names.push_back(std::move(name));
    }
    if (error || names.empty()) return std::nullopt;
    // Byte order of UTF-8 is the order of the names' Unicode scalar values.
    const std::string first = *std::min_element(names.begin(), names.end());
    const auto path = directory / first;
    return FileKey{path.string(), overlayFileModificationTime(path)};
}

void ChannelLogoAsset::poll(double now) {
    std::optional<FileKey> loaded, inFlight;
    {
        std::lock_guard guard(lock_);
        if (now - lastPollAt_ < 1) return;
        lastPollAt_ = now;
        loaded = loadedKey_;
        inFlight = inFlightKey_;
    }
    if (auto key = findLogoFile(directory_)) {
        if (loaded == key || inFlight == key) return;
        {
            std::lock_guard guard(lock_);
            inFlightKey_ = key;
        }
        std::weak_ptr<ChannelLogoAsset> weak = weak_from_this();
        loadQueue_.async([weak, key = *key] {
            if (auto self = weak.lock()) self->load(key);
        });
        return;
    }
    if (!loaded) return;
    bool cleared = false;
    {
        std::lock_guard guard(lock_);
        inFlightKey_.reset();
        loadedKey_.reset();
        if (texture_) {
            texture_.reset();
            ++generationValue_;
            cleared = true;
        }
    }
    if (cleared)
        Log::write(Log::general, "[NativeOverlay/ChannelLogoAsset] custom logo removed — cleared", Log::Level::default_);
}

void ChannelLogoAsset::load(const FileKey& key) {
    std::shared_ptr<platform::gpu::Texture> texture;
    std::string failure;
    auto image = decodeOverlayImage(key.path, 2048);
    if (image.ok()) {
        auto made = makeOverlayTexture(*device_, *image, "NativeOverlay.ChannelLogo");
        if (made.ok()) texture = *made;
        else failure = made.error();
    } else {
        failure = image.error();
    }
    {
        std::lock_guard guard(lock_);
        if (!inFlightKey_ || !(*inFlightKey_ == key)) return;  // superseded or cleared meanwhile
        inFlightKey_.reset();
        loadedKey_ = key;
        texture_ = texture;
        ++generationValue_;
    }
    const std::string name = std::filesystem::path(key.path).filename().string();
    if (texture)
        Log::write(Log::general,
                   "[NativeOverlay/ChannelLogoAsset] loaded " + name + " (" + std::to_string(texture->width()) + "×" +
                       std::to_string(texture->height()) + ")",
                   Log::Level::default_);
    else
        Log::write(Log::general,
                   "[NativeOverlay/ChannelLogoAsset] failed to decode " + name +
                       " — logo hidden (latched until file changes): " + failure,
                   Log::Level::warning);
}

std::int64_t ChannelLogoAsset::generation() const {
    std::lock_guard guard(lock_);
    return generationValue_;
}

std::shared_ptr<platform::gpu::Texture> ChannelLogoAsset::texture() const {
    std::lock_guard guard(lock_);
    return texture_;
}

void ChannelLogoAsset::afterQueuedLoads(std::function<void()> done) const { loadQueue_.async(std::move(done)); }
