#include "platform/text/thread_fonts.h"

#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>

#include "platform/text/font_config.h"

namespace platform::text::detail {
namespace {

struct ThreadState {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    std::uint64_t generation = 0;
    std::shared_ptr<FcConfig> config;  // keeps the configuration alive while the map uses it

    void release() {
        if (context) g_object_unref(context);
        if (map) g_object_unref(map);
        context = nullptr;
        map = nullptr;
        config.reset();
    }
    ~ThreadState() { release(); }
};

thread_local ThreadState state;

}  // namespace

Result<ThreadFonts, std::string> threadFonts() {
    const FontConfigSnapshot snapshot = currentFontConfig();
    if (!snapshot.config) return Err(std::string("fontconfig is not available"));
    if (!state.map || state.generation != snapshot.generation) {
        state.release();
        state.map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (!state.map) return Err(std::string("Pango has no fontconfig font map"));
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(state.map), snapshot.config.get());
        state.context = pango_font_map_create_context(state.map);
        // Unhinted outlines and unrounded positions: widths scale exactly with
        // the size, as the overlay's layout expects.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(state.context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(state.context, FALSE);
        state.config = snapshot.config;
        state.generation = snapshot.generation;
    }
    return ThreadFonts{state.map, state.context};
}

PangoFontDescription* describeFace(const FontFace& face, double pixelSize) {
    PangoFontDescription* description = pango_fc_font_description_from_pattern(face.data().pattern, FALSE);
    pango_font_description_set_absolute_size(description, pixelSize * PANGO_SCALE);
    return description;
}

std::string postScriptNameOf(PangoFont* font) {
    if (!font || !PANGO_IS_FC_FONT(font)) return {};
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcChar8* name = nullptr;
    if (!pattern || FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch || !name) return {};
    return reinterpret_cast<const char*>(name);
}

Result<PangoFont*, std::string> loadExactFont(const Font& font) {
    if (!std::isfinite(font.pixelSize) || font.pixelSize <= 0 || font.pixelSize > 100000)
        return Err("font size " + std::to_string(font.pixelSize) + " is not usable");
    auto fonts = threadFonts();
    if (!fonts) return Err(fonts.error());
    PangoFontDescription* description = describeFace(font.face, font.pixelSize);
    PangoFont* loaded = pango_font_map_load_font(fonts->map, fonts->context, description);
    pango_font_description_free(description);
    const std::string got = postScriptNameOf(loaded);
    if (got != font.face.postScriptName()) {
        if (loaded) g_object_unref(loaded);
        return Err("font " + font.face.postScriptName() + " could not be loaded exactly (fontconfig offered " +
                   (got.empty() ? std::string("nothing") : got) + ")");
    }
    return loaded;
}

}  // namespace platform::text::detail
