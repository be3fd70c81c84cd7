#include "overlay/graphics/text_sprites.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "overlay/engine/overlay_colors.h"
#include "overlay/graphics/draw.h"
#include "platform/text/font_table.h"
#include "platform/text/text_line.h"

namespace {

std::vector<char32_t> decodeUtf8(std::string_view s, std::vector<size_t>* starts = nullptr) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
        for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (starts) starts->push_back(i);
        out.push_back(cp);
        i += len;
    }
    if (starts) starts->push_back(s.size());
    return out;
}

bool isNumeric(char32_t c) {
    struct Range {
        char32_t lo, hi;
    };
    static constexpr Range ranges[] = {{'0', '9'},         {0xB2, 0xB3},       {0xB9, 0xB9},
                                       {0xBC, 0xBE},       {0x660, 0x669},     {0x6F0, 0x6F9},
                                       {0x966, 0x96F},     {0x2070, 0x2070},   {0x2074, 0x2079},
                                       {0x2080, 0x2089},   {0x2150, 0x2189},   {0x2460, 0x249B},
                                       {0x24EA, 0x24FF},   {0x2776, 0x2793},   {0xFF10, 0xFF19}};
    return std::any_of(std::begin(ranges), std::end(ranges), [c](Range r) { return c >= r.lo && c <= r.hi; });
}
bool isLetter(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return c >= 0xC0 && !isNumeric(c) && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF) &&
           !(c >= 0x3000 && c <= 0x303F);
}

std::string upper(std::string_view s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return u;
}

std::string trimmed(std::string_view t) {
    size_t b = 0, e = t.size();
    while (b < e && std::isspace(static_cast<unsigned char>(t[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(t[e - 1]))) --e;
    return std::string(t.substr(b, e - b));
}

struct WidthCache {
    std::mutex lock;  // guards widths
    std::unordered_map<std::string, float> widths;
};
WidthCache& widthCache() {
    static WidthCache cache;
    return cache;
}
struct FitCache {
    std::mutex lock;  // guards fits
    std::unordered_map<std::string, TextFit::NameFit> fits;
};
FitCache& fitCache() {
    static FitCache cache;
    return cache;
}

float measureUncached(std::string_view text, const std::optional<std::string>& family, float size, float spacing) {
    using namespace platform::text;
    std::optional<FontFace> face;
    if (family && !family->empty()) face = resolveFace(*family);
    if (!face) face = resolveFace("Outfit-Black");
    if (!face) face = systemFace(SystemWeight::heavy);
    if (!face) return 0;
    auto metrics = measureLine(Font{*face, size}, text, LineOptions{true, spacing});
    return metrics ? float(metrics->advance) : 0;
}

}  // namespace

std::string shortestFloatText(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

float measureTextWidthCached(std::string_view text, const std::optional<std::string>& fontFamily, float size,
                             float letterSpacing) {
    const std::string key = shortestFloatText(size) + "|" + shortestFloatText(letterSpacing) + "|" +
                            fontFamily.value_or("") + "|" + std::string(text);
    auto& cache = widthCache();
    {
        std::lock_guard guard(cache.lock);
        if (auto hit = cache.widths.find(key); hit != cache.widths.end()) return hit->second;
    }
    const float width = measureUncached(text, fontFamily, size, letterSpacing);
    std::lock_guard guard(cache.lock);
    if (cache.widths.size() > 512) cache.widths.clear();
    cache.widths[key] = width;
    return width;
}

size_t textWidthCacheCount() {
    std::lock_guard guard(widthCache().lock);
    return widthCache().widths.size();
}

float titleFontRatio() {
    static const float ratio = [] {
        const std::string sample = "MARCELO NEEDS THE RIVER";  // 23 capitals and spaces
        const float plain = measureTextWidthCached(sample, std::nullopt, 40, 0);
        const float title = measureTextWidthCached(sample, std::string(kTitleFontName), 40, 0);
        const float r = title < 1 ? plain : plain / title;
        return std::clamp(r, 0.6f, 1.0f);
    }();
    return ratio;
}

std::optional<std::pair<std::string, double>> titleFontOverride(std::string_view text, double size, float ratio) {
    if (size < 13) return std::nullopt;
    const auto points = decodeUtf8(text);
    if (std::any_of(points.begin(), points.end(), isNumeric)) return std::nullopt;
    if (std::none_of(points.begin(), points.end(), isLetter)) return std::nullopt;
    return std::make_pair(std::string(kTitleFontName), std::round(size * double(ratio)));
}

std::optional<std::pair<std::string, double>> titleFontOverride(std::string_view text, double size) {
    if (size < 13) return std::nullopt;
    return titleFontOverride(text, size, titleFontRatio());
}

std::uint32_t sportsTextColor(std::uint32_t color) {
    const int b = int(color & 0xFF), g = int((color >> 8) & 0xFF), r = int((color >> 16) & 0xFF);
    std::uint32_t accent;
    if (b <= 139 && r >= 191 && g >= 141 && r - b >= 81)
        accent = packColorARGB32(OverlayColors::gold);
    else if (g > b + 30 && g > 150 && g > r + 50)
        accent = packColorARGB32(OverlayColors::winGreen);
    else if (b > 139 || r < 171 || g > 119)
        accent = 0xFF1E3554;
    else
        accent = packColorARGB32(OverlayColors::lossRed);
    return (color & 0xFF000000u) | (accent & 0x00FFFFFFu);
}

PercentReadoutWidths percentReadoutWidths(const std::optional<std::string>& prefix, int digits, float scale,
                                          float size) {
    const float w0 = measureTextWidthCached("0", std::nullopt, size);
    const float wp = measureTextWidthCached("%", std::nullopt, size / 2);
    PercentReadoutWidths w;
    w.prefix = prefix ? measureTextWidthCached(*prefix, std::nullopt, size) * scale : 0;
    w.digit = w0 * 1.02f * scale;
    w.total = (0.04f * size + float(digits) * w0 * 1.02f + wp) * scale + w.prefix;
    return w;
}

TextFit::NameFit fitNameToWidth(const std::string& name, float size, float spacing, float maximum, float minScale) {
    const std::string key = shortestFloatText(size) + "|" + shortestFloatText(spacing) + "|" +
                            shortestFloatText(maximum) + "|" + shortestFloatText(minScale) + "|||" + upper(name);
    auto& cache = fitCache();
    {
        std::lock_guard guard(cache.lock);
        if (auto hit = cache.fits.find(key); hit != cache.fits.end()) return hit->second;
    }
    TextFit::NameFit fit{name, 1};
    if (maximum > 0) {
        const float w = measureTextWidthCached(name, std::nullopt, size, spacing);
        if (w <= maximum) {
        } else if (maximum / w >= minScale) {
            fit.scale = maximum / w;
        } else {
            std::vector<size_t> starts;
            const auto points = decodeUtf8(name, &starts);
            size_t count = points.size();
            bool found = false;
            while (count >= 2) {
                --count;
                const std::string candidate = trimmed(std::string_view(name).substr(0, starts[count])) + "\u2026";
                const float cw = measureTextWidthCached(candidate, std::nullopt, size, spacing);
                if (cw * minScale <= maximum) {
                    fit = {candidate, std::min(cw > 0 ? maximum / cw : 1.0f, 1.0f)};
                    found = true;
                    break;
                }
            }
            if (!found) fit = {name.substr(0, starts[count]) + "\u2026", minScale};
        }
    }
    std::lock_guard guard(cache.lock);
    if (cache.fits.size() > 256) cache.fits.clear();
    cache.fits[key] = fit;
    return fit;
}

TextFit::NameFit fitMomentName(const std::string& name, bool narrow, bool headline) {
    if (headline) return fitNameToWidth(upper(name), 86, 2, 455, 0.72f);
    return fitNameToWidth(upper(name), 46, 2, narrow ? 248.32483f : 263.67517f, 0.72f);
}

TextFit::NameFit fitCompactMomentName(const std::string& name) {
    return fitNameToWidth(upper(name), 46, 2, 298, 0.72f);
}

size_t nameFitCacheCount() {
    std::lock_guard guard(fitCache().lock);
    return fitCache().fits.size();
}

std::optional<TextRenderer::CachedGlyph> Draw::makeTextSprite(const std::string& words, std::uint32_t color,
                                                              const std::optional<TextRenderer::GlyphGradient>& gradient,
                                                              float size, float letterSpacing, bool makeNow) const {
    if (!text || words.empty()) return std::nullopt;
    TextRenderer::Key key;
    key.text = words;
    key.bold = true;
    key.shadowOffsetX = 0;
    key.letterSpacing = letterSpacing;
    auto houseShadow = [&] {
        key.shadowOffsetY = std::max(0.05 * size, 1.0);
        key.shadowBlur = std::max(0.08 * size, 2.0);
        key.shadowColor = 0x8C000000;
    };
    auto glowShadow = [&](std::uint32_t c) {
        key.shadowOffsetY = 0;
        key.shadowBlur = std::max(0.2 * size, 4.0);
        key.shadowColor = 0xE6000000u | (c & 0x00FFFFFFu);
    };
    if (!sportsFinish) {
        key.fontSize = size;
        key.color = color;
        key.gradient = gradient;
        houseShadow();
    } else {
        key.fontSize = size;
        if (auto title = titleFontOverride(words, size)) {
            key.fontFamily = title->first;
            key.fontSize = title->second;
        }
        if (metalFigures && gradient) {
            key.color = color;
            key.gradient = gradient;
            key.shadowOffsetY = 0;
            key.shadowBlur = std::max(0.2 * size, 4.0);
            key.shadowColor = *gradient == SkinTheme::current().sheet.plateGradient ? 0xE6FFC030 : 0xE6DCE8F2;
        } else {
            key.color = sportsTextColor(color);
            if ((key.color & 0x00FFFFFFu) == 0x1E3554u) {
                if (gradient) key.gradient = TextRenderer::GlyphGradient::fourStop(0xFFFFFF, 0xEFF4F8, 0xB5C5D1, 0xEEF3F6);
                if (size < 30)
                    houseShadow();
                else
                    glowShadow(key.color);
            } else {
                glowShadow(key.color);
            }
        }
    }
    return text->texture(key, makeNow, false);
}
