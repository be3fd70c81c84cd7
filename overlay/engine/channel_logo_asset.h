#pragma once
// The operator's custom channel logo: the first image file (by name) in the
// channel logo folder, as one texture. Polled from the frame thread at most
// once a second; decoded on a background queue; a decode failure keeps the
// logo hidden until the file changes. Every change raises the generation.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/dispatch/dispatch_queue.h"

namespace platform::gpu {
class Device;
class Texture;
}  // namespace platform::gpu

class ChannelLogoAsset : public std::enable_shared_from_this<ChannelLogoAsset> {
public:
    struct FileKey {
        std::string path;
        double mtime = 0;
        friend bool operator==(const FileKey&, const FileKey&) = default;
    };

    static std::shared_ptr<ChannelLogoAsset> create(std::shared_ptr<platform::gpu::Device> device,
                                                    std::filesystem::path directory);
    static std::optional<FileKey> findLogoFile(const std::filesystem::path& directory);

    void poll(double now);
    std::int64_t generation() const;
    std::shared_ptr<platform::gpu::Texture> texture() const;
    // Runs `done` on the load queue after every load queued so far (for tests).
    void afterQueuedLoads(std::function<void()> done) const;

private:
    ChannelLogoAsset(std::shared_ptr<platform::gpu::Device> device, std::filesystem::path directory);
    void load(const FileKey& key);

    std::shared_ptr<platform::gpu::Device> device_;
    const std::filesystem::path directory_;
    platform::dispatch::DispatchQueue loadQueue_;

    mutable std::mutex lock_;  // guards the members below
    std::shared_ptr<platform::gpu::Texture> texture_;
    std::optional<FileKey> loadedKey_;
    std::optional<FileKey> inFlightKey_;
    std::int64_t generationValue_ = 0;
    double lastPollAt_ = 0;
};
