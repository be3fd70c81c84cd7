#pragma once
// Player photo cut-outs per device: the figure texture (single level and
// mipmapped) and its matte, by trimmed lower-cased player name. A lookup of a
// name without a ready entry answers nothing and queues the name for the
// cut-out worker, which stores the result when it is done.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform::gpu {
class Texture;
}

class PlayerCutoutCache {
public:
    struct Entry {
        std::shared_ptr<platform::gpu::Texture> cutout, mipped, mask;
    };
    using TexturePtr = std::shared_ptr<platform::gpu::Texture>;

    TexturePtr cutout(const std::string& name, const std::optional<std::string>& avatarUrl);
    TexturePtr mippedCutout(const std::string& name, const std::optional<std::string>& avatarUrl) const;
    TexturePtr maskTexture(const std::string& name, const std::optional<std::string>& avatarUrl) const;

    // The worker's side: the names waiting for a cut-out, and the finished one.
    std::map<std::string, std::optional<std::string>> takeRequests();
    void store(const std::string& name, Entry entry);

    static std::string key(const std::string& name);

private:
    mutable std::mutex lock_;  // guards the members below
    std::map<std::string, Entry> ready_;
    std::map<std::string, std::optional<std::string>> requested_;
};
