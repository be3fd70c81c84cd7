#pragma once
// The head of an outs strip: a slanted plate naming what the strip counts
// ("OUTS" or "CHOP"), how many cards that is and, where the strip does not
// stand beside its player, the player's name. Plain look: a metal
// parallelogram with a gold stripe; Sports Mode look: a title plate and a
// count plate. Head geometry: 48 design units high, the top edge 16 right
// of the bottom edge. The TANK callout reuses the title, measure and word
// sprite routines.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlay/graphics/outs_strip.h"

namespace OutsStrip {

struct OutsHeadLabel {
    std::string headWord;                 // "OUTS" or "CHOP" (a text key, localised when drawn)
    std::string countText;                // the decimal count
    std::vector<std::string> shownCards;  // the card codes shown as slots
    int chopCount = 0;                    // the CHOP slot's number (0: no CHOP slot)
    friend bool operator==(const OutsHeadLabel&, const OutsHeadLabel&) = default;
};

inline constexpr float kHeadHeight = 48;
inline constexpr float kHeadLean = 16;

// With outs: OUTS, their count and cards, the chop cards counted in a CHOP
// slot. Without: CHOP, the chop cards shown and counted, no CHOP slot.
OutsHeadLabel outsStripHeadLabel(const std::vector<std::string>& outs, const std::vector<std::string>& chop);

// The localised word, after the upper-cased name and two spaces when a name is given.
std::string headTitleText(const std::string& word, const std::optional<std::string>& name);

// The Sports Mode box widths (title box, count box).
std::pair<float, float> measureHeadText(const std::string& word, const std::string& countText,
                                        const std::optional<std::string>& name);

// The localised word in the skin's gold (19 pt, spacing 2), none while not cached.
std::optional<TextRenderer::CachedGlyph> headWordSprite(const std::string& word, const Context& ctx);

// The plain look's name (upper-cased) and count glyphs as the head draws
// them, none while not cached.
std::optional<TextRenderer::CachedGlyph> headNameGlyph(const std::string& name, const Context& ctx);
std::optional<TextRenderer::CachedGlyph> headCountGlyph(const std::string& count, const Context& ctx);

// The head's width in design units; glyphs not cached yet count as absent.
float outsStripHeadWidth(const std::string& word, const std::string& countText,
                         const std::optional<std::string>& name, const Context& ctx);

// The plain metal plate of width × height design units, leaning `lean`, with
// a gold stripe `stripe` wide when above 0; a design point (u, v) lands at
// (x0 + (u + offsetX)·scale, y0 + v·scale).
void drawOutsHeadPlate(const Context& ctx, float width, float height, float lean, float stripe, float scale,
                       float opacity, float x0, float y0, float offsetX);

// The head with its top-left at (x0, y0) pixels, shifted by offsetX design units.
void drawOutsStripHead(const std::string& word, const std::string& countText, const std::optional<std::string>& name,
                       float width, float scale, float opacity, float glowAlpha, float x0, float y0, float offsetX,
                       const Context& ctx);

}  // namespace OutsStrip
