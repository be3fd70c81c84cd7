#include "platform/text/font_library.h"

#include <glib.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/diagnostics/diagnostics.h"
#include "platform/text/font_config.h"

namespace platform::text {
namespace {

struct Library {
    std::mutex mutex;
    std::vector<std::filesystem::path> registeredFiles;
    std::shared_ptr<FcConfig> config;  // rebuilt on demand after a registration
    std::uint64_t generation = 1;
    std::unordered_map<std::string, std::optional<FontFace>> lookups;  // of this generation
};

Library& library() {
    static Library instance;
    return instance;
}

std::shared_ptr<FcConfig> buildConfig(const std::vector<std::filesystem::path>& files) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        reportDiagnostic(DiagnosticLevel::error, "text: fontconfig could not load its configuration");
        return nullptr;
    }
    for (const auto& file : files)
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str())))
            reportDiagnostic(DiagnosticLevel::warning, "text: fontconfig refused font file " + file.string());
    return std::shared_ptr<FcConfig>(config, FcConfigDestroy);
}

std::shared_ptr<FcConfig> configLocked(Library& lib) {
    if (!lib.config) lib.config = buildConfig(lib.registeredFiles);
    return lib.config;
}

std::string patternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// Pango draws only faces with TrueType or CFF outlines (not Type 1 or bitmaps).
bool drawableFormat(FcPattern* pattern) {
    const std::string format = patternString(pattern, FC_FONTFORMAT);
    return format == "TrueType" || format == "CFF";
}

std::optional<FontFace> lookUp(FcConfig* config, const std::vector<std::filesystem::path>& registered,
                               const std::string& name) {
    FcPattern* query = FcPatternCreate();
    FcPatternAddString(query, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_SLANT, FC_WEIGHT, FC_WIDTH, FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME,
                         FC_FONTFORMAT, FC_CHARSET, FC_VARIABLE, FC_FONT_VARIATIONS,
                         static_cast<char*>(nullptr));
    FcFontSet* found = FcFontList(config, query, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(query);
    if (!found) return std::nullopt;

    FcPattern* best = nullptr;
    bool bestIsRegistered = false;
    for (int i = 0; i < found->nfont; ++i) {
        FcPattern* candidate = found->fonts[i];
        // fontconfig lists names without regard to case; the overlay's names are exact.
        if (patternString(candidate, FC_POSTSCRIPT_NAME) != name || !drawableFormat(candidate)) continue;
        const std::filesystem::path file = patternString(candidate, FC_FILE);
        const bool isRegistered = std::find(registered.begin(), registered.end(), file) != registered.end();
        if (!best || (isRegistered && !bestIsRegistered)) {
            best = candidate;
            bestIsRegistered = isRegistered;
        }
    }
    std::optional<FontFace> face;
    if (best) {
        auto data = std::make_shared<FontFace::Data>();
        FcPatternReference(best);
        data->pattern = best;
        data->postScriptName = name;
        data->family = patternString(best, FC_FAMILY);
        data->file = patternString(best, FC_FILE);
        face.emplace(std::move(data));
    }
    FcFontSetDestroy(found);
    return face;
}

}  // namespace

Result<Registration, std::string> registerFontFile(const std::filesystem::path& file) {
    std::error_code error;
    const auto canonical = std::filesystem::canonical(file, error);
    if (error) return Err(file.string() + ": " + error.message());
    if (!std::filesystem::is_regular_file(canonical, error))
        return Err(file.string() + ": not a regular file");
    FcFontSet* faces = FcFontSetCreate();
    const unsigned count = FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(canonical.c_str()),
                                              static_cast<unsigned>(-1), nullptr, nullptr, faces);
    FcFontSetDestroy(faces);
    if (count == 0) return Err(file.string() + ": not a font file");

    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    if (std::find(lib.registeredFiles.begin(), lib.registeredFiles.end(), canonical) != lib.registeredFiles.end())
        return Registration::alreadyRegistered;
    lib.registeredFiles.push_back(canonical);
    lib.config.reset();
    lib.lookups.clear();
    ++lib.generation;
    return Registration::added;
}

std::optional<FontFace> findFaceByPostScriptName(std::string_view postScriptName) {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    const std::string name(postScriptName);
    if (auto hit = lib.lookups.find(name); hit != lib.lookups.end()) return hit->second;
    const auto config = configLocked(lib);
    std::optional<FontFace> face = config ? lookUp(config.get(), lib.registeredFiles, name) : std::nullopt;
    lib.lookups.emplace(name, face);
    return face;
}

namespace detail {

FontConfigSnapshot currentFontConfig() {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    return {configLocked(lib), lib.generation};
}

}  // namespace detail

FontFace::FontFace(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
const std::string& FontFace::postScriptName() const { return data_->postScriptName; }
const std::string& FontFace::family() const { return data_->family; }
const std::filesystem::path& FontFace::file() const { return data_->file; }

bool FontFace::covers(std::string_view utf8) const {
    if (utf8.empty()) return true;
    if (!g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr)) return false;
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(data_->pattern, FC_CHARSET, 0, &charset) != FcResultMatch || !charset) return false;
    const char* end = utf8.data() + utf8.size();
    for (const char* p = utf8.data(); p < end; p = g_utf8_next_char(p))
        if (!FcCharSetHasChar(charset, g_utf8_get_char(p))) return false;
    return true;
}

}  // namespace platform::text
