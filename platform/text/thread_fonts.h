#pragma once
// Inside the text layer: Pango's font maps and contexts are not thread-safe,
// so each thread that measures or draws text gets its own font map (over the
// one shared, read-only fontconfig configuration) and its own context. The
// Pango fonts made here belong to the calling thread.
#include <pango/pango.h>

#include <string>

#include "platform/result.h"
#include "platform/text/font_face.h"

namespace platform::text::detail {

struct ThreadFonts {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
};

// The calling thread's font map and context, remade when fonts were registered
// since the last call. Fails only when fontconfig could not be set up.
Result<ThreadFonts, std::string> threadFonts();

// The Pango description that selects exactly this face, at a size in pixels.
PangoFontDescription* describeFace(const FontFace& face, double pixelSize);

// Loads the face at a size with the thread's font map (a new reference), and
// checks that fontconfig handed back that very face rather than a substitute.
Result<PangoFont*, std::string> loadExactFont(const Font& font);

// The PostScript name of a loaded Pango font.
std::string postScriptNameOf(PangoFont* font);

}  // namespace platform::text::detail
