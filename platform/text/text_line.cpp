#include "platform/text/text_line.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/text/box_blur.h"
#include "platform/text/thread_fonts.h"

namespace platform::text {
namespace {

struct PlacedGlyph {
    PangoGlyph glyph;
    double x, y;  // from the line's origin on the baseline, pixels, y down
    std::size_t font;
};

double fromPango(int units) { return static_cast<double>(units) / PANGO_SCALE; }

GlyphBounds unite(const GlyphBounds& a, const GlyphBounds& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

std::string validUtf8(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(fixed);
    g_free(fixed);
    return result;
}

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Cairo = std::unique_ptr<cairo_t, CairoDeleter>;
using Surface = std::unique_ptr<cairo_surface_t, CairoDeleter>;

}  // namespace

struct TextLine::Shaped {
    std::vector<PangoFont*> fonts;  // references held
    std::vector<PlacedGlyph> glyphs;
    LineMetrics metrics;

    ~Shaped() {
        for (PangoFont* font : fonts) g_object_unref(font);
    }

    void paint(cairo_t* cr, double x, double y, const TextPaint& paint) const;
};

TextLine::TextLine(std::unique_ptr<Shaped> shaped) : shaped_(std::move(shaped)) {}
TextLine::TextLine(TextLine&&) noexcept = default;
TextLine& TextLine::operator=(TextLine&&) noexcept = default;
TextLine::~TextLine() = default;
const LineMetrics& TextLine::metrics() const { return shaped_->metrics; }

Result<TextLine, std::string> TextLine::shape(const Font& font, std::string_view utf8, const LineOptions& options) {
    if (!std::isfinite(options.tracking)) return Err(std::string("tracking is not a finite number"));
    auto primary = detail::loadExactFont(font);
    if (!primary) return Err(primary.error());
    auto shaped = std::make_unique<Shaped>();
    shaped->fonts.push_back(*primary);

    PangoFontMetrics* fontMetrics = pango_font_get_metrics(*primary, nullptr);
    shaped->metrics.ascent = fromPango(pango_font_metrics_get_ascent(fontMetrics));
    shaped->metrics.descent = fromPango(pango_font_metrics_get_descent(fontMetrics));
    shaped->metrics.lineHeight = std::max(fromPango(pango_font_metrics_get_height(fontMetrics)),
                                          shaped->metrics.ascent + shaped->metrics.descent);
    pango_font_metrics_unref(fontMetrics);

    auto fonts = detail::threadFonts();
    if (!fonts) return Err(fonts.error());
    PangoLayout* layout = pango_layout_new(fonts->context);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    PangoFontDescription* description = detail::describeFace(font.face, font.pixelSize);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_fallback_new(FALSE));
    std::string features;
    if (!options.kerning) features = "kern=0";
    if (options.tracking != 0) features += std::string(features.empty() ? "" : ",") + "liga=0,clig=0,dlig=0";
    if (!features.empty()) pango_attr_list_insert(attributes, pango_attr_font_features_new(features.c_str()));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    const std::string text = validUtf8(utf8);
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        g_object_unref(layout);
        return Err(std::string("text is too long"));
    }
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));

    std::string error;
    double x = 0;
    int clusters = 0;
    GlyphBounds ink;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    for (GSList* node = line ? line->runs : nullptr; node && error.empty(); node = node->next) {
        const auto* run = static_cast<PangoGlyphItem*>(node->data);
        PangoFont* runFont = run->item->analysis.font;
        if (detail::postScriptNameOf(runFont) != font.face.postScriptName()) {
            error = "text was shaped with " + detail::postScriptNameOf(runFont) + " instead of " +
                    font.face.postScriptName();
            break;
        }
        auto known = std::find(shaped->fonts.begin(), shaped->fonts.end(), runFont);
        if (known == shaped->fonts.end()) {
            shaped->fonts.push_back(PANGO_FONT(g_object_ref(runFont)));
            known = shaped->fonts.end() - 1;
        }
        const auto fontIndex = static_cast<std::size_t>(known - shaped->fonts.begin());
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& info = run->glyphs->glyphs[i];
            if (info.attr.is_cluster_start) {
                if (clusters > 0) x += options.tracking;
                ++clusters;
            }
            const bool drawable = info.glyph != PANGO_GLYPH_EMPTY && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG);
            if (drawable) {
                const PlacedGlyph placed{info.glyph, x + fromPango(info.geometry.x_offset),
                                         fromPango(info.geometry.y_offset), fontIndex};
                shaped->glyphs.push_back(placed);
                PangoRectangle glyphInk;
                pango_font_get_glyph_extents(runFont, info.glyph, &glyphInk, nullptr);
                ink = unite(ink, {placed.x + fromPango(glyphInk.x), placed.y + fromPango(glyphInk.y),
                                  fromPango(glyphInk.width), fromPango(glyphInk.height)});
            }
            x += fromPango(info.geometry.width);
        }
    }
    g_object_unref(layout);
    if (!error.empty()) return Err(error);
    if (clusters > 0) x += options.tracking;
    shaped->metrics.advance = x;
    shaped->metrics.inkBounds = ink;
    shaped->metrics.clusterCount = clusters;
    return TextLine(std::move(shaped));
}

void TextLine::Shaped::paint(cairo_t* cr, double x, double y, const TextPaint& paint) const {
    std::vector<cairo_glyph_t> run;
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(fonts[f])));
        run.clear();
        for (const PlacedGlyph& g : glyphs)
            if (g.font == f) run.push_back({g.glyph, x + g.x, y + g.y});
        if (run.empty()) continue;
        if (paint.glyphGradient.empty()) {
            cairo_set_source_rgba(cr, paint.color.red, paint.color.green, paint.color.blue, paint.color.alpha);
            cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
            continue;
        }
        // Each glyph carries the whole gradient from its own top to its own bottom.
        for (const cairo_glyph_t& glyph : run) {
            cairo_new_path(cr);
            cairo_glyph_path(cr, &glyph, 1);
            double left, top, right, bottom;
            cairo_path_extents(cr, &left, &top, &right, &bottom);
            if (right <= left || bottom <= top) {
                cairo_new_path(cr);
                continue;
            }
            cairo_pattern_t* gradient = cairo_pattern_create_linear((left + right) / 2, top, (left + right) / 2, bottom);
            for (const GradientStop& stop : paint.glyphGradient)
                cairo_pattern_add_color_stop_rgba(gradient, stop.location, stop.color.red, stop.color.green,
                                                  stop.color.blue, stop.color.alpha);
            cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
            cairo_set_source(cr, gradient);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
            cairo_pattern_destroy(gradient);
        }
    }
}

Result<void, std::string> TextLine::draw(image::BgraView target, double x, double baselineY, const TextPaint& paint,
                                         const std::optional<TextShadow>& shadow) const {
    if (!target.data || target.width <= 0 || target.height <= 0 ||
        target.stride < static_cast<std::size_t>(target.width) * 4 || target.stride % 4 != 0 ||
        target.stride > static_cast<std::size_t>(INT_MAX))
        return Err(std::string("pixel buffer is not a usable BGRA buffer"));
    if (!std::isfinite(x) || !std::isfinite(baselineY)) return Err(std::string("text position is not finite"));
    const int width = target.width, height = target.height;
    Surface surface(cairo_image_surface_create_for_data(target.data, CAIRO_FORMAT_ARGB32, width, height,
                                                        static_cast<int>(target.stride)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return Err(std::string("Cairo cannot draw into the pixel buffer: ") +
                   cairo_status_to_string(cairo_surface_status(surface.get())));

    const bool drawsShadow = shadow && shadow->color.alpha > 0 && std::isfinite(shadow->offsetX) &&
                             std::isfinite(shadow->offsetY) && std::isfinite(shadow->blur);
    if (!drawsShadow) {
        Cairo cr(cairo_create(surface.get()));
        shaped_->paint(cr.get(), x, baselineY, paint);
        cairo_surface_flush(surface.get());
        return {};
    }

    // The text alone, then its alpha moved by the offset and blurred, laid
    // down in the shadow colour under the text.
    Surface content(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    if (cairo_surface_status(content.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS)
        return Err(std::string("out of memory for the text shadow"));
    {
        Cairo cr(cairo_create(content.get()));
        shaped_->paint(cr.get(), x, baselineY, paint);
    }
    {
        Cairo cr(cairo_create(mask.get()));
        cairo_set_source_surface(cr.get(), content.get(), shadow->offsetX, shadow->offsetY);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(mask.get());
    gaussianBlurAlpha(cairo_image_surface_get_data(mask.get()), width, height,
                      static_cast<std::size_t>(cairo_image_surface_get_stride(mask.get())),
                      shadowSigmaForBlurRadius(shadow->blur));
    cairo_surface_mark_dirty(mask.get());
    {
        Cairo cr(cairo_create(surface.get()));
        cairo_set_source_rgba(cr.get(), shadow->color.red, shadow->color.green, shadow->color.blue,
                              shadow->color.alpha);
        cairo_mask_surface(cr.get(), mask.get(), 0, 0);
        cairo_set_source_surface(cr.get(), content.get(), 0, 0);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(surface.get());
    return {};
}

Result<LineMetrics, std::string> measureLine(const Font& font, std::string_view utf8, const LineOptions& options) {
    auto line = TextLine::shape(font, utf8, options);
    if (!line) return Err(line.error());
    return line->metrics();
}

}  // namespace platform::text
