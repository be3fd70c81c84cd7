#include "overlay/engine/avatar_cache.h"

#include <algorithm>
#include <any>
#include <cctype>

#include "core/services/log.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resources.h"
#include "platform/http/http_client.h"
#include "platform/image/image_decode.h"
#include "platform/observe/notification_center.h"

namespace {

constexpr std::string_view kTag = "[NativeOverlay/OverlayAvatarCache] ";

std::string trimmed(std::string_view text) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::shared_ptr<OverlayAvatarCache> OverlayAvatarCache::create(std::shared_ptr<platform::gpu::Device> device) {
    return create(std::move(device), Options{});
}

std::shared_ptr<OverlayAvatarCache> OverlayAvatarCache::create(std::shared_ptr<platform::gpu::Device> device,
                                                               Options options) {
    auto cache = std::shared_ptr<OverlayAvatarCache>(new OverlayAvatarCache(std::move(device), std::move(options)));
    std::weak_ptr<OverlayAvatarCache> weak = cache;
    cache->avatarUpdatedObserver_ = platform::observe::NotificationCenter::defaultCenter().addObserver(
        "AvatarUpdated", std::nullopt, [weak](const platform::observe::Notification& note) {
            auto self = weak.lock();
            if (!self) return;
            auto found = note.userInfo.find("playerName");
            if (found == note.userInfo.end()) return;
            if (const auto* name = std::any_cast<std::string>(&found->second)) self->invalidate(*name);
        });
    Log::write(Log::general, std::string(kTag) + "ready", Log::Level::default_);
    return cache;
}

OverlayAvatarCache::OverlayAvatarCache(std::shared_ptr<platform::gpu::Device> device, Options options)
    : device_(std::move(device)), options_(std::move(options)) {}

OverlayAvatarCache::~OverlayAvatarCache() { avatarUpdatedObserver_.cancel(); }

double OverlayAvatarCache::now() const {
    if (options_.uptime) return options_.uptime();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string OverlayAvatarCache::percentEncode(std::string_view text) {
    static constexpr std::string_view kept =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'()";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (kept.find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool OverlayAvatarCache::isFetchableURL(std::string_view url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F) return false;
    const std::string lower = lowered(std::string(url.substr(0, 8)));
    size_t rest = 0;
    if (lower.starts_with("http://")) rest = 7;
    else if (lower.starts_with("https://")) rest = 8;
    else return false;
    const size_t end = url.find_first_of("/?#", rest);
    const std::string_view authority = url.substr(rest, end == std::string_view::npos ? url.npos : end - rest);
    const size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    return !host.empty() && host.front() != ':';
}

std::string OverlayAvatarCache::defaultAvatarURL(std::string_view key) const {
    return options_.baseURL + percentEncode(key) + ".jpg";
}

std::shared_ptr<platform::gpu::Texture> OverlayAvatarCache::avatarTexture(const std::string& name,
                                                                         const std::optional<std::string>& url) {
    const std::string key = trimmed(name);
    if (key.empty()) return nullptr;
    // A caller URL is used only when it is an http or https URL; anything
    // else (file:, ftp:, a malformed text) falls back to the backend endpoint.
    const std::string target = url && isFetchableURL(*url) ? *url : defaultAvatarURL(key);
    if (!isFetchableURL(target)) return nullptr;

    std::optional<std::int64_t> fetchWith;
    {
        std::lock_guard guard(lock_);
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            entries_.emplace(key, Loading{});
            fetchWith = 0;
        } else if (const auto* ready = std::get_if<Ready>(&found->second)) {
            return ready->texture;
        } else if (const auto* failed = std::get_if<Failed>(&found->second)) {
            if (failed->attempts < 4 && now() - failed->at >= 20) {
                fetchWith = failed->attempts;
                found->second = Loading{};
            }
        }
    }
    if (fetchWith) startFetch(key, target, *fetchWith);
    return nullptr;
}

void OverlayAvatarCache::startFetch(const std::string& key, const std::string& url, std::int64_t attempts) {
    std::weak_ptr<OverlayAvatarCache> weak = weak_from_this();
    platform::dispatch::DispatchQueue::global(platform::dispatch::QoS::utility).async([weak, key, url, attempts] {
        if (auto self = weak.lock()) self->handleResponse(key, attempts, url);
    });
}

void OverlayAvatarCache::handleResponse(const std::string& key, std::int64_t attempts, const std::string& url) {
    platform::http::Request request;
    request.url = url;
    request.idleTimeout = options_.idleTimeout;
    request.totalTimeout = options_.totalTimeout;
    request.maxBodyBytes = options_.maxBodyBytes;
    request.headers = {{"Cache-Control", "no-cache"}};
    auto response = platform::http::perform(request);
    if (!response.ok()) return recordFailure(key, attempts, "network: " + response.error().message);
    if (response->status != 200) return recordFailure(key, attempts, "HTTP " + std::to_string(response->status));
    if (response->body.empty()) return recordFailure(key, attempts, "empty body");

    platform::image::DecodeOptions options;
    options.limits.maxWidth = options_.maxSide;
    options.limits.maxHeight = options_.maxSide;
    options.limits.maxPixels = std::uint64_t(options_.maxSide) * options_.maxSide;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(response->body.data());
    auto image = platform::image::decodeImage({bytes, response->body.size()}, options);
    if (!image.ok() || image->empty())
        return recordFailure(key, attempts, image.ok() ? "decode" : "decode (" + image.error().message + ")");

    platform::gpu::TextureDescriptor descriptor;
    descriptor.width = static_cast<std::uint32_t>(image->width);
    descriptor.height = static_cast<std::uint32_t>(image->height);
    descriptor.usage = platform::gpu::textureUsageShaderRead;
    descriptor.label = "NativeOverlay.Avatar";
    auto texture = device_->makeTexture(descriptor);
    if (!texture.ok()) return recordFailure(key, attempts, "MTL upload: " + texture.error());
    (*texture)->replaceRegion({{0, 0}, {descriptor.width, descriptor.height, 1}}, 0, image->pixels.data(),
                              image->stride());
    {
        std::lock_guard guard(lock_);
        if (auto found = entries_.find(key); found != entries_.end()) found->second = Ready{*texture};
    }
    Log::write(Log::general,
               std::string(kTag) + "loaded " + key + " (" + std::to_string(descriptor.width) + "×" +
                   std::to_string(descriptor.height) + ")",
               Log::Level::default_);
}

void OverlayAvatarCache::recordFailure(const std::string& key, std::int64_t previous, const std::string& reason) {
    const std::int64_t attempts = previous + 1;
    {
        std::lock_guard guard(lock_);
        if (auto found = entries_.find(key); found != entries_.end()) found->second = Failed{now(), attempts};
    }
    Log::write(Log::general,
               std::string(kTag) + "failed " + key + ": " + reason + " (attempt " + std::to_string(attempts) +
                   (attempts > 3 ? "/4, latched until avatar_updated)" : "/4, retrying in 20s)"),
               Log::Level::info);
}

void OverlayAvatarCache::invalidate(const std::string& playerName) {
    const std::string target = lowered(trimmed(playerName));
    if (target.empty()) return;
    size_t removed = 0;
    {
        std::lock_guard guard(lock_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (lowered(it->first) == target) {
                it = entries_.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
    }
    if (removed > 0)
        Log::write(Log::general, std::string(kTag) + "invalidated " + playerName + " (refetch on next lookup)",
                   Log::Level::default_);
}

std::optional<OverlayAvatarCache::Entry> OverlayAvatarCache::entry(const std::string& name) const {
    std::lock_guard guard(lock_);
    auto found = entries_.find(trimmed(name));
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}
