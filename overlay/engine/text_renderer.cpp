#include "overlay/engine/text_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <vector>

#include "overlay/engine/font_catalog.h"
#include "platform/gpu/command_buffer.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resources.h"

namespace {

std::mutex& totalBytesLock() {
    static std::mutex lock;
    return lock;
}
std::int64_t& totalBytes() {
    static std::int64_t bytes = 0;
    return bytes;
}
void addTotalBytes(std::int64_t delta) {
    std::lock_guard guard(totalBytesLock());
    totalBytes() += delta;
}

struct Hasher {
    size_t value = 0xcbf29ce484222325ull;
    void mix(std::uint64_t word) { value = (value ^ word) * 0x100000001b3ull + (value >> 29); }
    void mix(double number) { mix(std::bit_cast<std::uint64_t>(number == 0 ? 0.0 : number)); }
    void mix(const std::string& text) {
        mix(static_cast<std::uint64_t>(text.size()));
        mix(static_cast<std::uint64_t>(std::hash<std::string>{}(text)));
    }
};

}  // namespace

size_t TextRenderer::KeyHash::operator()(const Key& key) const {
    Hasher h;
    h.mix(key.text);
    h.mix(key.fontSize);
    h.mix(static_cast<std::uint64_t>(key.color));
    h.mix(static_cast<std::uint64_t>(key.bold));
    h.mix(key.letterSpacing);
    h.mix(key.shadowOffsetX);
    h.mix(key.shadowOffsetY);
    h.mix(key.shadowBlur);
    h.mix(static_cast<std::uint64_t>(key.shadowColor));
    h.mix(static_cast<std::uint64_t>(key.gradient.has_value()));
    if (key.gradient) {
        h.mix(static_cast<std::uint64_t>(key.gradient->kind));
        if (key.gradient->kind == GlyphGradient::Kind::fourStop)
            for (std::uint32_t stop : key.gradient->stops) h.mix(static_cast<std::uint64_t>(stop));
    }
    h.mix(static_cast<std::uint64_t>(key.fontFamily.has_value()));
    if (key.fontFamily) h.mix(*key.fontFamily);
    return h.value;
}

std::int64_t textureAllocatedBytes(const platform::gpu::Texture& texture) {
    std::int64_t bytes = 0;
    std::uint32_t w = texture.width(), h = texture.height();
    for (std::uint32_t level = 0; level < texture.mipmapLevelCount(); ++level) {
        bytes += static_cast<std::int64_t>(w) * h * platform::gpu::bytesPerPixel(texture.pixelFormat());
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return bytes;
}

std::shared_ptr<TextRenderer> TextRenderer::create(std::shared_ptr<platform::gpu::Device> device, double renderScale,
                                                   std::int64_t maxBytes) {
    return std::shared_ptr<TextRenderer>(new TextRenderer(std::move(device), renderScale, maxBytes));
}

TextRenderer::TextRenderer(std::shared_ptr<platform::gpu::Device> device, double renderScale, std::int64_t maxBytes)
    : device_(std::move(device)),
      renderScale_(std::isfinite(renderScale) ? std::max(renderScale, 1.0) : 1.0),
      maxBytes_(std::max<std::int64_t>(maxBytes, 1)),
      rasterizeQueue_("NativeOverlay.TextRenderer.rasterize", platform::dispatch::QoS::userInitiated,
                      platform::dispatch::DispatchQueue::Attribute::concurrent) {
    OverlayFonts::registerFonts();
}

TextRenderer::~TextRenderer() {
    std::lock_guard guard(lock_);
    addTotalBytes(-cacheBytes_);
}

std::int64_t TextRenderer::totalTextureBytes() {
    std::lock_guard guard(totalBytesLock());
    return totalBytes();
}

size_t TextRenderer::cacheCount() const {
    std::lock_guard guard(lock_);
    return cache_.size();
}

std::int64_t TextRenderer::cacheBytes() const {
    std::lock_guard guard(lock_);
    return cacheBytes_;
}

std::uint64_t TextRenderer::currentFrame() const {
    std::lock_guard guard(lock_);
    return currentFrame_;
}

void TextRenderer::beginFrame() {
    std::lock_guard guard(lock_);
    ++currentFrame_;  // unsigned: wraps to 0
}

bool TextRenderer::hasPendingWork() const {
    std::lock_guard guard(lock_);
    return !pendingKeys_.empty();
}

std::optional<TextRenderer::CachedGlyph> TextRenderer::texture(const Key& key, bool synchronous, bool wantMipmaps) {
    bool newlyPending = false;
    {
        std::unique_lock guard(lock_);
        if (auto hit = cache_.find(key); hit != cache_.end()) {
            hit->second.lastUsedFrame = currentFrame_;
            CachedGlyph glyph = hit->second;
            bool upgrade = false;
            if (wantMipmaps && glyph.texture->mipmapLevelCount() == 1 && !mipUpgrades_.count(key)) {
                mipUpgrades_.insert(key);
                pendingKeys_.insert(key);
                upgrade = true;
            }
            guard.unlock();
            if (upgrade) scheduleBackground(key);
            return glyph;
        }
        newlyPending = pendingKeys_.insert(key).second;
    }
    if (warmNewKeysSynchronously.load() && !synchronous) {
        auto glyph = rasterizeNow(key);
        {
            std::lock_guard guard(lock_);
            pendingKeys_.insert(key);
        }
        scheduleBackground(key);
        return glyph;
    }
    if (synchronous) return rasterizeNow(key);
    if (newlyPending) scheduleBackground(key);
    return std::nullopt;
}

std::optional<TextRenderer::CachedGlyph> TextRenderer::rasterizeNow(const Key& key) {
    auto glyph = rasterize(key, false);
    std::lock_guard guard(lock_);
    pendingKeys_.erase(key);
    if (glyph) store(key, *glyph);
    return glyph;
}

void TextRenderer::scheduleBackground(const Key& key) {
    std::weak_ptr<TextRenderer> weak = weak_from_this();
    rasterizeQueue_.async([weak, key] {
        auto self = weak.lock();
        if (!self) return;
        auto glyph = self->rasterize(key, true);
        std::lock_guard guard(self->lock_);
        self->pendingKeys_.erase(key);
        if (glyph) self->store(key, *glyph);
    });
}

void TextRenderer::store(const Key& key, CachedGlyph glyph) {
    const std::int64_t newBytes = textureAllocatedBytes(*glyph.texture);
    std::int64_t delta = newBytes;
    if (auto old = cache_.find(key); old != cache_.end()) delta -= textureAllocatedBytes(*old->second.texture);
    addTotalBytes(delta);
    cacheBytes_ += delta;
    cache_[key] = std::move(glyph);
    evictIfNeeded(key);
}

void TextRenderer::evictIfNeeded(const Key& justStored) {
    if (static_cast<std::int64_t>(cache_.size()) <= maxEntries && cacheBytes_ <= maxBytes_) return;
    std::vector<std::pair<const Key*, std::uint64_t>> byAge;
    byAge.reserve(cache_.size());
    for (const auto& [key, glyph] : cache_)
        if (!(key == justStored)) byAge.emplace_back(&key, glyph.lastUsedFrame);
    std::stable_sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<Key> victims;
    std::int64_t entries = static_cast<std::int64_t>(cache_.size());
    std::int64_t bytes = cacheBytes_;
    for (const auto& [key, frame] : byAge) {
        if (entries <= maxEntries && bytes <= maxBytes_) break;
        bytes -= textureAllocatedBytes(*cache_.at(*key).texture);
        --entries;
        victims.push_back(*key);
    }
    std::int64_t freed = 0;
    for (const Key& key : victims) {
        auto found = cache_.find(key);
        freed += textureAllocatedBytes(*found->second.texture);
        cache_.erase(found);
    }
    cacheBytes_ -= freed;
    addTotalBytes(-freed);
}

double TextRenderer::textShadowPadding(const Key& key, double s) {
    const bool shadow = (key.shadowColor >> 24) != 0 &&
                        (key.shadowOffsetX != 0 || key.shadowOffsetY != 0 || key.shadowBlur > 0);
    if (!shadow) return 0;
    return std::max(std::fabs(key.shadowOffsetX) * s, std::fabs(key.shadowOffsetY) * s) +
           std::ceil(3 * std::max(key.shadowBlur, 0.0) * s);
}

float TextRenderer::textShadowPaddingScale(const Key& key) const {
    return static_cast<float>((textShadowPadding(key, renderScale_) + renderScale_) / renderScale_);
}

void TextRenderer::generateMipmaps(const std::shared_ptr<platform::gpu::Texture>& texture) {
    std::shared_ptr<platform::gpu::CommandQueue> queue;
    {
        std::lock_guard guard(blitLock_);
        if (!blitCommandQueue_) blitCommandQueue_ = device_->makeCommandQueue();
        queue = blitCommandQueue_;
    }
    if (!queue) return;
    auto buffer = queue->makeCommandBuffer();
    if (!buffer) return;
    auto blit = buffer->makeBlitCommandEncoder();
    if (!blit) return;
    blit->label = "NativeOverlay.TextRenderer.Mipmaps";
    blit->generateMipmaps(texture);
    blit->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
}
