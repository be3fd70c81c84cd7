#include "overlay/engine/font_catalog.h"

#include <map>
#include <mutex>

#include "core/services/log.h"
#include "platform/paths/paths.h"
#include "platform/text/font_library.h"
#include "platform/text/font_table.h"

namespace BrandFontCatalog {

const std::vector<Family>& families() {
    static const std::vector<Family> list{
        {"Outfit", "Outfit-Bold", "Outfit-Black", "The house broadcast face — geometric, modern"},
        {"Inter", "Inter-Bold", "Inter-Black", "Workhorse — every currency symbol, ultra legible"},
        {"Futura", "Futura-Bold", "Futura-CondensedExtraBold", "Classic display — sharp, iconic"},
        {"Georgia", "Georgia-Bold", "Georgia-Bold", "Serif — editorial, classy"},
        {"Impact", "Impact", "Impact", "Condensed slab — loud, meme-proof"},
        {"Copperplate", "Copperplate-Bold", "Copperplate-Bold", "Engraved caps — casino brass plate"},
        {"Menlo", "Menlo-Bold", "Menlo-Bold", "Monospace — technical, stat-sheet"},
    };
    return list;
}

const std::vector<Family>& available() {
    static const std::vector<Family> list = [] {
        OverlayFonts::registerFonts();
        std::vector<Family> found;
        for (const Family& family : families())
            if (font(family.display, true, 24)) found.push_back(family);
        return found;
    }();
    return list;
}

std::optional<platform::text::Font> font(std::string_view family, bool bold, double size) {
    auto named = [size](std::string_view name) -> std::optional<platform::text::Font> {
        if (auto face = platform::text::resolveFace(name)) return platform::text::Font{*face, size};
        return std::nullopt;
    };
    if (family == "FeltcastDrive-TitleBold") return named("FeltcastDrive-TitleBold");
    if (family == "Feltcast Drive") return named("FeltcastDrive-Oblique");
    for (const Family& entry : families()) {
        if (entry.display != family) continue;
        const auto& preferred = bold ? entry.psBlack : entry.psBold;
        const auto& other = bold ? entry.psBold : entry.psBlack;
        if (!preferred) {
            auto face = platform::text::systemFace(bold ? platform::text::SystemWeight::heavy
                                                        : platform::text::SystemWeight::bold);
            if (!face) return std::nullopt;
            return platform::text::Font{*face, size};
        }
        if (auto found = named(*preferred)) return found;
        if (other) return named(*other);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace BrandFontCatalog

namespace OverlayFonts {
namespace {

constexpr std::string_view kTag = "[NativeOverlay/TextRenderer] ";

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

struct CoverageCache {
    std::mutex lock;
    std::map<std::string, bool, std::less<>> answers;
};
CoverageCache& coverageCache() {
    static CoverageCache cache;
    return cache;
}

}  // namespace

void registerFont(std::string_view name, bool optional) {
    const auto file = platform::paths::resources() / (std::string(name) + ".ttf");
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        // Here the shipped faces may come installed with the system (the
        // platform's font packages); only a face that is nowhere is missing.
        if (optional || platform::text::findFaceByPostScriptName(name)) return;
        Log::write(Log::general, std::string(kTag) + std::string(name) + ".ttf not in bundle — text falls back to system font",
                   Log::Level::warning);
        return;
    }
    auto registered = platform::text::registerFontFile(file);
    if (registered.ok()) return;  // added, or already registered: usable either way
    Log::write(Log::general,
               std::string(kTag) + "CTFontManagerRegisterFontsForURL(" + std::string(name) + ") failed: " +
                   (registered.error().empty() ? std::string("unknown") : registered.error()),
               Log::Level::warning);
}

void registerFonts() {
    static std::mutex lock;
    static bool done = false;
    std::lock_guard guard(lock);
    if (done) return;
    done = true;
    for (std::string_view name : {"Inter-Black", "Inter-Bold", "Inter-ExtraBold"}) registerFont(name, false);
    for (std::string_view name : {"Outfit-Black", "Outfit-Bold", "Outfit-ExtraBold"}) registerFont(name, true);
    std::vector<std::string> resolved, unresolved;
    for (std::string_view name : {"Outfit-Black", "Outfit-Bold", "Inter-Black", "Inter-Bold", "Inter-ExtraBold"})
        (platform::text::resolveFace(name) ? resolved : unresolved).emplace_back(name);
    Log::write(Log::general,
               std::string(kTag) + "Font registration done. Resolved: " + joined(resolved) + ". Unresolved: " +
                   (unresolved.empty() ? std::string("<none>") : joined(unresolved)),
               Log::Level::default_);
    if (!unresolved.empty())
        Log::write(Log::general,
                   std::string(kTag) + "WARNING: " + std::to_string(unresolved.size()) +
                       " font(s) failed NSFont(name:) lookup — text will fall back to Inter or system. PS names may "
                       "not match file basenames.",
                   Log::Level::warning);
}

bool fontCovers(std::string_view text, const platform::text::FontFace& face) {
    if (text.empty()) return true;
    std::string key = face.postScriptName();
    key.push_back('\0');
    key.append(text);
    CoverageCache& cache = coverageCache();
    {
        std::lock_guard guard(cache.lock);
        if (auto found = cache.answers.find(key); found != cache.answers.end()) return found->second;
    }
    const bool covered = face.covers(text);
    std::lock_guard guard(cache.lock);
    if (cache.answers.size() > 4096) cache.answers.clear();
    cache.answers[std::move(key)] = covered;
    return covered;
}

size_t coverageCacheSize() {
    CoverageCache& cache = coverageCache();
    std::lock_guard guard(cache.lock);
    return cache.answers.size();
}

std::optional<platform::text::Font> fontFor(std::string_view text, bool bold,
                                            const std::optional<std::string>& fontFamily, double pixelSize) {
    using platform::text::Font;
    auto named = [pixelSize](std::string_view name) -> std::optional<Font> {
        if (auto face = platform::text::resolveFace(name)) return Font{*face, pixelSize};
        return std::nullopt;
    };
    const std::optional<Font> house = named(bold ? "Outfit-Black" : "Outfit-Bold");
    const std::optional<Font> fallback = named(bold ? "Inter-Black" : "Inter-Bold");
    const bool houseCovers = house && fontCovers(text, house->face);
    if (fontFamily && !fontFamily->empty()) {
        auto requested = BrandFontCatalog::font(*fontFamily, bold, pixelSize);
        if (requested && fontCovers(text, requested->face)) return requested;
    }
    if (houseCovers) return house;
    if (fallback) return fallback;
    if (house) return house;
    if (auto face = platform::text::systemFace(bold ? platform::text::SystemWeight::bold
                                                    : platform::text::SystemWeight::regular))
        return Font{*face, pixelSize};
    return std::nullopt;
}

}  // namespace OverlayFonts
