#pragma once
// Inside the text layer: the fontconfig configuration that holds the
// process's fonts, and what a FontFace carries.
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/text/font_face.h"

namespace platform::text {

struct FontFace::Data {
    FcPattern* pattern = nullptr;  // owned reference
    std::string postScriptName;
    std::string family;
    std::filesystem::path file;
    ~Data() {
        if (pattern) FcPatternDestroy(pattern);
    }
};

namespace detail {

// The current configuration (system fonts plus registered files) and its
// generation, which rises whenever a file is registered. The configuration
// is never changed once handed out; a registration makes a new one.
struct FontConfigSnapshot {
    std::shared_ptr<FcConfig> config;  // null when fontconfig could not be set up
    std::uint64_t generation = 0;
};
FontConfigSnapshot currentFontConfig();

}  // namespace detail
}  // namespace platform::text
