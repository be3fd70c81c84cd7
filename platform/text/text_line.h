#pragma once
// One line of text shaped in one face (Pango with HarfBuzz), measured and
// drawn into BGRA premultiplied pixels (Cairo).
//
// Faces: only the given face draws; there is no fallback to other fonts, so
// a character the face lacks keeps the advance the shaper gave it but draws
// nothing (FontFace::covers tells beforehand).
// Tracking: after shaping, each character cluster's advance grows by the
// tracking (so n clusters widen the line by exactly n × tracking); ligatures
// are turned off while tracking is set so each character keeps its spacing.
//
// Threads: any thread may shape, measure and draw at the same time (each
// thread has its own Pango font map over one shared fontconfig set). A
// TextLine belongs to the thread that shaped it: measure and draw it there.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/bgra_image.h"
#include "platform/result.h"
#include "platform/text/font_face.h"

namespace platform::text {

struct LineOptions {
    bool kerning = true;   // the face's own pair kerning
    double tracking = 0;   // pixels added to each cluster's advance
};

// In pixels, y downwards from the baseline as the pixel buffer runs.
struct GlyphBounds {
    double x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

struct LineMetrics {
    double advance = 0;     // typographic width, tracking included
    double ascent = 0;      // the face's ascent (positive, above the baseline)
    double descent = 0;     // the face's descent (positive, below the baseline)
    double lineHeight = 0;  // ascent + descent + the face's line gap
    GlyphBounds inkBounds;  // union of the drawn glyphs' outlines, relative to the origin on the baseline
    int clusterCount = 0;
};

// Colours are straight (not premultiplied) components in 0...1.
struct Rgba {
    double red = 0, green = 0, blue = 0, alpha = 1;
};

struct GradientStop {
    double location;  // 0 at a glyph's top, 1 at its bottom
    Rgba color;
};

// A solid colour, or a vertical gradient that each glyph carries whole from
// the top to the bottom of its own outline (extended beyond both ends).
struct TextPaint {
    Rgba color;
    std::vector<GradientStop> glyphGradient;  // when not empty, used instead of color
};

struct TextShadow {
    double offsetX = 0;  // pixels, positive to the right
    double offsetY = 0;  // pixels, positive downwards
    double blur = 0;     // blur radius in pixels (Gaussian sigma = blur / 2)
    Rgba color;          // its alpha multiplies the drawn text's own alpha
};

class TextLine {
public:
    static Result<TextLine, std::string> shape(const Font& font, std::string_view utf8,
                                               const LineOptions& options = {});
    TextLine(TextLine&&) noexcept;
    TextLine& operator=(TextLine&&) noexcept;
    ~TextLine();

    const LineMetrics& metrics() const;

    // Draws the line with the start of its baseline at (x, baselineY) pixels
    // from the top-left corner, composited over what the pixels hold. With a
    // shadow, the text's alpha is blurred and laid down under the text first.
    Result<void, std::string> draw(image::BgraView target, double x, double baselineY, const TextPaint& paint,
                                   const std::optional<TextShadow>& shadow = std::nullopt) const;

    struct Shaped;

private:
    explicit TextLine(std::unique_ptr<Shaped> shaped);
    std::unique_ptr<Shaped> shaped_;
};

// Shapes and measures in one call.
Result<LineMetrics, std::string> measureLine(const Font& font, std::string_view utf8,
                                             const LineOptions& options = {});

}  // namespace platform::text
