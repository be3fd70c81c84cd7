#pragma once
// Player avatars as GPU textures for the native overlay. A lookup never
// blocks: it answers the texture when it is ready, else nothing while a fetch
// runs in the background. A player's avatar is fetched at most four times
// (20 s apart, each on a later lookup) until the backend announces a new one
// ("AvatarUpdated"), which drops the player's entries.
//
// Fetches take only http and https URLs, with a cap on the body size and on
// the time; the picture's declared size is checked from its header before it
// is decoded.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/observe/cancellable.h"

namespace platform::gpu {
class Device;
class Texture;
}  // namespace platform::gpu

class OverlayAvatarCache : public std::enable_shared_from_this<OverlayAvatarCache> {
public:
    struct Options {
        std::string baseURL = "http://127.0.0.1:3000/avatars/";
        std::chrono::milliseconds idleTimeout{5000};
        std::chrono::milliseconds totalTimeout{10000};
        size_t maxBodyBytes = 8 * 1024 * 1024;
        std::uint32_t maxSide = 4096;  // largest declared width or height accepted
        // Seconds of system uptime; steady time unless a test injects its own.
        std::function<double()> uptime;
    };

    struct Ready {
        std::shared_ptr<platform::gpu::Texture> texture;
    };
    struct Failed {
        double at = 0;
        std::int64_t attempts = 0;
    };
    struct Loading {};
    using Entry = std::variant<Ready, Failed, Loading>;

    static std::shared_ptr<OverlayAvatarCache> create(std::shared_ptr<platform::gpu::Device> device);
    static std::shared_ptr<OverlayAvatarCache> create(std::shared_ptr<platform::gpu::Device> device, Options options);
    ~OverlayAvatarCache();

    std::shared_ptr<platform::gpu::Texture> avatarTexture(const std::string& name,
                                                          const std::optional<std::string>& url = std::nullopt);
    void invalidate(const std::string& playerName);
    // The entry of a (trimmed) name, for diagnostics and tests.
    std::optional<Entry> entry(const std::string& name) const;

    // The default avatar URL of a key: base + percent-encoded key + ".jpg".
    std::string defaultAvatarURL(std::string_view key) const;
    // Whether a text is an absolute http or https URL with a host.
    static bool isFetchableURL(std::string_view url);
    static std::string percentEncode(std::string_view text);

private:
    OverlayAvatarCache(std::shared_ptr<platform::gpu::Device> device, Options options);
    void startFetch(const std::string& key, const std::string& url, std::int64_t attempts);
    void handleResponse(const std::string& key, std::int64_t attempts, const std::string& url);
    void recordFailure(const std::string& key, std::int64_t attempts, const std::string& reason);
    double now() const;

    std::shared_ptr<platform::gpu::Device> device_;
    Options options_;
    mutable std::mutex lock_;  // guards entries_
    std::map<std::string, Entry> entries_;
    platform::observe::Cancellable avatarUpdatedObserver_;
};
