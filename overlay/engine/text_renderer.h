#pragma once
// Overlay text as GPU textures. A request names the text and its whole style
// in one TextRenderer::Key; the answer is a CachedGlyph: a BGRA texture with
// premultiplied alpha, its size in points and where the baseline lies in it.
//
// Text is rasterised on the CPU (Pango/Cairo) at a raster scale well above
// the overlay's resolution and uploaded. A miss is either rasterised at once
// on the caller's thread (single-level texture) or scheduled on a concurrent
// queue (mipmapped texture) while the lookup answers nothing for now.
//
// The cache is bounded both in entries (256) and in texture bytes (a
// per-renderer budget): text at a large size and raster scale takes tens of
// megabytes per glyph, so an entry bound alone would not bound memory. The
// least recently used glyphs go first.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "platform/dispatch/dispatch_queue.h"

namespace platform::gpu {
class CommandQueue;
class Device;
class Texture;
}  // namespace platform::gpu

class TextRenderer : public std::enable_shared_from_this<TextRenderer> {
public:
    // The glyph fill: the gold plate, or four opaque 0x00RRGGBB stops from a
    // glyph's top to its bottom (the top byte of each word is ignored).
    struct GlyphGradient {
        enum class Kind { goldPlate, fourStop };
        Kind kind = Kind::goldPlate;
        std::array<std::uint32_t, 4> stops{};
        static GlyphGradient goldPlate() { return {}; }
        static GlyphGradient fourStop(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
            return {Kind::fourStop, {a, b, c, d}};
        }
        friend bool operator==(const GlyphGradient& a, const GlyphGradient& b) {
            return a.kind == b.kind && (a.kind == Kind::goldPlate || a.stops == b.stops);
        }
    };

    struct Key {
        std::string text;
        double fontSize = 0;          // points
        std::uint32_t color = 0xFFFFFFFF;  // 0xAARRGGBB
        bool bold = false;
        double letterSpacing = 0;     // points added to each character's advance
        double shadowOffsetX = 0;     // points, right
        double shadowOffsetY = 0;     // points, down
        double shadowBlur = 0;        // points; negative acts as 0
        std::uint32_t shadowColor = 0;  // 0xAARRGGBB; alpha 0 means no shadow
        std::optional<GlyphGradient> gradient;
        std::optional<std::string> fontFamily;  // absent or empty: the house face

        // The bold house face with no shadow: what most overlay words use.
        static Key boldWords(std::string text, double fontSize, std::uint32_t color, double letterSpacing) {
            Key key;
            key.text = std::move(text);
            key.fontSize = fontSize;
            key.color = color;
            key.bold = true;
            key.letterSpacing = letterSpacing;
            return key;
        }

        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };

    struct CachedGlyph {
        std::shared_ptr<platform::gpu::Texture> texture;
        double width = 0;   // points
        double height = 0;  // points
        double baselineOffsetFromTop = 0;
        std::uint64_t lastUsedFrame = 0;
    };

    static constexpr std::int64_t maxEntries = 256;
    static constexpr std::int64_t defaultMaxBytes = 256ll * 1024 * 1024;

    // renderScale: texture pixels per point (raised to 1 when smaller).
    static std::shared_ptr<TextRenderer> create(std::shared_ptr<platform::gpu::Device> device, double renderScale,
                                                std::int64_t maxBytes = defaultMaxBytes);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The lookup. A hit answers at once (and with wantMipmaps schedules a
    // mipmapped replacement of a single-level glyph, once per key). A miss is
    // rasterised now when synchronous (or in a warm frame), else scheduled.
    std::optional<CachedGlyph> texture(const Key& key, bool synchronous, bool wantMipmaps);
    // Advances the frame counter (wrapping); once per drawn frame.
    void beginFrame();
    bool hasPendingWork() const;
    // Set by the frame tick: true in a frame whose skin differs from the last one.
    std::atomic<bool> warmNewKeysSynchronously{false};

    double renderScale() const { return renderScale_; }
    // Points from the texture's left edge to the start of the text.
    float textShadowPaddingScale(const Key& key) const;
    static double textShadowPadding(const Key& key, double scale);

    size_t cacheCount() const;
    std::int64_t cacheBytes() const;
    std::uint64_t currentFrame() const;
    // The sum of the texture bytes held by every text renderer of the process.
    static std::int64_t totalTextureBytes();

    // Rasterises a key without caching (empty when it cannot be drawn).
    std::optional<CachedGlyph> rasterize(const Key& key, bool mipmaps);

private:
    TextRenderer(std::shared_ptr<platform::gpu::Device> device, double renderScale, std::int64_t maxBytes);
    std::optional<CachedGlyph> rasterizeNow(const Key& key);
    void scheduleBackground(const Key& key);
    void store(const Key& key, CachedGlyph glyph);  // under lock_
    void evictIfNeeded(const Key& justStored);      // under lock_
    void generateMipmaps(const std::shared_ptr<platform::gpu::Texture>& texture);

    std::shared_ptr<platform::gpu::Device> device_;
    std::mutex blitLock_;
    std::shared_ptr<platform::gpu::CommandQueue> blitCommandQueue_;
    const double renderScale_;
    const std::int64_t maxBytes_;
    platform::dispatch::DispatchQueue rasterizeQueue_;

    mutable std::mutex lock_;  // guards the members below
    std::unordered_map<Key, CachedGlyph, KeyHash> cache_;
    std::unordered_set<Key, KeyHash> pendingKeys_;
    std::unordered_set<Key, KeyHash> mipUpgrades_;
    std::uint64_t currentFrame_ = 0;
    std::int64_t cacheBytes_ = 0;
};

// The allocated size of a texture with all its levels (4 bytes per BGRA pixel).
std::int64_t textureAllocatedBytes(const platform::gpu::Texture& texture);
