#pragma once
// Brand images the operator drops into a folder, as GPU textures. The folder
// is polled from the frame thread at most once a second; new or changed
// image files decode on a background queue, one texture per file name, and
// every change raises a generation number the renderer compares between
// frames. A file that fails to decode stays hidden until it changes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/image/bgra_image.h"
#include "platform/image/image_decode.h"
#include "platform/result.h"

namespace platform::gpu {
class Device;
class Texture;
}  // namespace platform::gpu

// Image files by name: .png, .jpg, .jpeg, .webp in any letter case.
bool isOverlayImageFileName(const std::string& name);
// The modification time as seconds since 2001-01-01 UTC; 0 when unreadable.
double overlayFileModificationTime(const std::filesystem::path& file);

// Decodes an image file upright, its longer side limited to maxPixelSize.
// The declared size is checked from the file's header before any pixels are
// decoded, so an image claiming a huge size is refused without allocating it.
platform::Result<platform::image::BgraImage, std::string> decodeOverlayImage(const std::filesystem::path& file,
                                                                             int maxPixelSize);
// The limits every overlay image decode uses.
platform::image::DecodeLimits overlayImageLimits();

// A shader-read BGRA texture with generated mipmaps (the overlay texture options).
platform::Result<std::shared_ptr<platform::gpu::Texture>, std::string> makeOverlayTexture(
    platform::gpu::Device& device, const platform::image::BgraImage& image, const std::string& label);

class BrandAssetTextureCache : public std::enable_shared_from_this<BrandAssetTextureCache> {
public:
    struct FileKey {
        double mtime = 0;
        friend bool operator==(const FileKey&, const FileKey&) = default;
    };

    static std::shared_ptr<BrandAssetTextureCache> create(std::shared_ptr<platform::gpu::Device> device,
                                                          std::filesystem::path directory);
    // FC_BRAND_ASSETS_DIR, else <data root>/assets/brand_assets.
    static std::filesystem::path defaultDirectory(const std::filesystem::path& dataRoot);

    // At most one pass per second of `now` (seconds); never blocks on a decode.
    void poll(double now);
    std::int64_t generation() const;
    std::shared_ptr<platform::gpu::Texture> texture(const std::string& name) const;
    // Runs `done` on the load queue after every load queued so far (for tests).
    void afterQueuedLoads(std::function<void()> done) const;

private:
    BrandAssetTextureCache(std::shared_ptr<platform::gpu::Device> device, std::filesystem::path directory);
    void load(const std::string& name, FileKey key);

    std::shared_ptr<platform::gpu::Device> device_;
    const std::filesystem::path directory_;
    platform::dispatch::DispatchQueue loadQueue_;

    mutable std::mutex lock_;  // guards the members below
    std::map<std::string, std::shared_ptr<platform::gpu::Texture>> textures_;
    std::map<std::string, FileKey> loadedKeys_;
    std::map<std::string, FileKey> inFlightKeys_;
    std::int64_t generationValue_ = 0;
    double lastPollAt_ = 0;
};
