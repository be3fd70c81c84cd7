#include "overlay/animator/player_cutout_cache.h"

#include <algorithm>
#include <cctype>
#include <utility>

std::string PlayerCutoutCache::key(const std::string& name) {
    size_t b = 0, e = name.size();
    while (b < e && std::isspace(static_cast<unsigned char>(name[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(name[e - 1]))) --e;
    std::string k = name.substr(b, e - b);
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return k;
}

PlayerCutoutCache::TexturePtr PlayerCutoutCache::cutout(const std::string& name,
                                                        const std::optional<std::string>& avatarUrl) {
    const auto k = key(name);
    if (k.empty()) return nullptr;
    std::lock_guard guard(lock_);
    if (auto found = ready_.find(k); found != ready_.end()) return found->second.cutout;
    requested_.emplace(k, avatarUrl);
    return nullptr;
}

PlayerCutoutCache::TexturePtr PlayerCutoutCache::mippedCutout(const std::string& name,
                                                              const std::optional<std::string>&) const {
    std::lock_guard guard(lock_);
    auto found = ready_.find(key(name));
    return found == ready_.end() ? nullptr : found->second.mipped;
}

PlayerCutoutCache::TexturePtr PlayerCutoutCache::maskTexture(const std::string& name,
                                                             const std::optional<std::string>&) const {
    std::lock_guard guard(lock_);
    auto found = ready_.find(key(name));
    return found == ready_.end() ? nullptr : found->second.mask;
}

std::map<std::string, std::optional<std::string>> PlayerCutoutCache::takeRequests() {
    std::lock_guard guard(lock_);
    return std::exchange(requested_, {});
}

void PlayerCutoutCache::store(const std::string& name, Entry entry) {
    std::lock_guard guard(lock_);
    const auto k = key(name);
    requested_.erase(k);
    ready_[k] = std::move(entry);
}
