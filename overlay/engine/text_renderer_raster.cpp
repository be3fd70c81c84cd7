// Rasterising one key: shape the line in the key's face, size the bitmap
// with a point of margin and room for the shadow, draw (solid or gradient
// fill, optional blurred shadow) and upload as a BGRA texture.
#include <cmath>

#include "overlay/engine/font_catalog.h"
#include "overlay/engine/text_renderer.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resources.h"
#include "platform/image/bgra_image.h"
#include "platform/text/text_line.h"

namespace {

using platform::text::Rgba;

Rgba straight(std::uint32_t argb, bool opaque = false) {
    return Rgba{((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                opaque ? 1.0 : ((argb >> 24) & 0xFF) / 255.0};
}

platform::text::TextPaint paintFor(const TextRenderer::Key& key) {
    platform::text::TextPaint paint;
    paint.color = straight(key.color);
    if (!key.gradient) return paint;
    std::array<std::uint32_t, 4> stops = key.gradient->stops;
    if (key.gradient->kind == TextRenderer::GlyphGradient::Kind::goldPlate)
        stops = {0xFFE699, 0xD4AF37, 0xAA8620, 0xFFDF73};
    constexpr double locations[4] = {0.0, 0.4, 0.6, 1.0};
    for (int i = 0; i < 4; ++i) paint.glyphGradient.push_back({locations[i], straight(stops[i], true)});
    return paint;
}

}  // namespace

std::optional<TextRenderer::CachedGlyph> TextRenderer::rasterize(const Key& key, bool mipmaps) {
    const double s = renderScale_;
    auto font = OverlayFonts::fontFor(key.text, key.bold, key.fontFamily, key.fontSize * s);
    if (!font || !(font->pixelSize > 0) || !std::isfinite(font->pixelSize)) return std::nullopt;

    // A letter spacing replaces the face's own pair kerning, as a kern
    // attribute does on the original platform.
    platform::text::LineOptions options;
    if (key.letterSpacing != 0) options = {.kerning = false, .tracking = key.letterSpacing * s};
    auto line = platform::text::TextLine::shape(*font, key.text, options);
    if (!line.ok()) return std::nullopt;
    const auto& metrics = line->metrics();

    const bool shadow = (key.shadowColor >> 24) != 0 &&
                        (key.shadowOffsetX != 0 || key.shadowOffsetY != 0 || key.shadowBlur > 0);
    const double pad = textShadowPadding(key, s);
    const double widthPx = std::ceil(metrics.advance) + 2 * s + 2 * pad;
    const double heightPx = std::ceil(metrics.ascent + metrics.descent) + 2 * s + 2 * pad;
    if (!std::isfinite(widthPx) || !std::isfinite(heightPx) || widthPx > 16384 || heightPx > 16384)
        return std::nullopt;
    const int W = std::max(1, static_cast<int>(widthPx));
    const int H = std::max(1, static_cast<int>(heightPx));

    platform::image::BgraImage bitmap{W, H, std::vector<std::uint8_t>(static_cast<size_t>(W) * H * 4, 0)};
    std::optional<platform::text::TextShadow> textShadow;
    if (shadow)
        textShadow = platform::text::TextShadow{key.shadowOffsetX * s, key.shadowOffsetY * s,
                                                std::max(key.shadowBlur, 0.0) * s, straight(key.shadowColor)};
    // The baseline lies ascent + margin below the top edge (any rounding slack
    // of the height goes below the descent).
    const double baselineFromTop = pad + s + metrics.ascent;
    if (!line->draw(platform::image::BgraView::of(bitmap), pad + s, baselineFromTop, paintFor(key), textShadow).ok())
        return std::nullopt;

    platform::gpu::TextureDescriptor descriptor;
    descriptor.pixelFormat = platform::gpu::PixelFormat::bgra8Unorm;
    descriptor.width = static_cast<std::uint32_t>(W);
    descriptor.height = static_cast<std::uint32_t>(H);
    descriptor.mipmapLevelCount = mipmaps ? platform::gpu::fullMipLevelCount(descriptor.width, descriptor.height) : 1;
    descriptor.usage = platform::gpu::textureUsageShaderRead;
    descriptor.label = "NativeOverlay.TextRenderer.Glyph";
    auto texture = device_->makeTexture(descriptor);
    if (!texture.ok()) return std::nullopt;
    (*texture)->replaceRegion(platform::gpu::Region{{0, 0}, {descriptor.width, descriptor.height, 1}}, 0,
                              bitmap.pixels.data(), bitmap.stride());
    if (descriptor.mipmapLevelCount > 1) generateMipmaps(*texture);

    CachedGlyph glyph;
    glyph.texture = *texture;
    glyph.width = W / s;
    glyph.height = H / s;
    glyph.baselineOffsetFromTop = baselineFromTop / s;
    {
        std::lock_guard guard(lock_);
        glyph.lastUsedFrame = currentFrame_;
    }
    return glyph;
}
