#pragma once
// The overlay's fonts: the faces shipped with the application (registered for
// this process only), the fixed catalogue of families brand designs may
// choose from, and the face a brand family name resolves to. Faces are looked
// up by exact PostScript name through the platform's font table, so a face
// that is not installed stays absent and the caller takes its own fallback.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/font_face.h"

namespace BrandFontCatalog {

struct Family {
    std::string display;
    std::optional<std::string> psBold;   // used when bold is not asked for
    std::optional<std::string> psBlack;  // used when bold is asked for
    std::string note;
};

const std::vector<Family>& families();
// The catalogue families whose bold face resolves, in catalogue order; made once.
const std::vector<Family>& available();
// The face of a family at a size in pixels; none when the family is unknown
// (the match is exact and case-sensitive) or its faces are missing.
std::optional<platform::text::Font> font(std::string_view family, bool bold, double size);

}  // namespace BrandFontCatalog

namespace OverlayFonts {

// Registers the application's font files once per process (any thread, any
// number of calls) and logs which of the overlay's faces resolve.
void registerFonts();
// Registers one font file of the application's resources (name + ".ttf").
void registerFont(std::string_view name, bool optional);

// Whether the face has a glyph for every character of the text (memoised;
// the memo is emptied when it holds more than 4096 answers).
bool fontCovers(std::string_view text, const platform::text::FontFace& face);
// The number of memoised coverage answers (for tests).
size_t coverageCacheSize();

// The face of a glyph key: a requested family when it covers the text, else
// the house face (Outfit) when it covers it, else Inter, else the house face,
// else the platform's interface face.
std::optional<platform::text::Font> fontFor(std::string_view text, bool bold,
                                            const std::optional<std::string>& fontFamily, double pixelSize);

}  // namespace OverlayFonts
