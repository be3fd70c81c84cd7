#include "overlay/cards/moment/card_font.h"

#include "overlay/graphics/draw.h"
#include "overlay/graphics/text_sprites.h"

std::optional<std::string> momentCardFont(const Draw& d, const std::string& text, float size) {
    if (!d.sportsFinish) return std::nullopt;
    if (auto title = titleFontOverride(text, size)) return title->first;
    return std::nullopt;
}
