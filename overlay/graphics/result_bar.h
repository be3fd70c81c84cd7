#pragma once
// The result bar: a wide panel in the skin's final-results colours that tells
// how a hand ended. Line one holds the kicker and the badge chip; line two up
// to three avatars, the winners' names and the pot; line three a note, the
// parts of a divided pot, or the winning hand with the hole cards. Chops and
// split pots take the palette's accent, every other outcome its gold.
#include <string>
#include <vector>

#include "overlay/graphics/result_frame_kit.h"

class CardAtlas;
class OverlayAvatarCache;

// The main colour and its fade for an outcome.
std::pair<OverlayColor, OverlayColor> resultBarColors(HandResult::Outcome outcome, const FinalResultsPalette& palette);
// The ring of avatar i (0 to 2).
OverlayColor resultAvatarRing(HandResult::Outcome outcome, size_t index, const FinalResultsPalette& palette);

// atlas and avatars may be null: no hole cards, initials only.
void drawResultBar(const HandResultWording& wording, const HandResult& result, const FinalResultsPalette& palette,
                   TextRenderer& text, const ResultFrameCanvas& canvas, const CardAtlas* atlas,
                   OverlayAvatarCache* avatars, FrameRect bar, float s);

// A round avatar: ring, disc in the skin's avatar colour, then the player's
// picture cropped to a square or, without one, the name's initial.
void drawResultAvatar(const std::string& name, FramePoint center, float radius, float ring, OverlayColor ringColor,
                      const ResultFrameCanvas& canvas, TextRenderer& text, OverlayAvatarCache* avatars);

// The parts of a divided pot on one line from startX to rightLimit, shrunk
// together (to no less than 60 %) when they would not fit.
void drawResultSegments(const std::vector<HandResultWording::Segment>& segments, const FinalResultsPalette& palette,
                        TextRenderer& text, const ResultFrameCanvas& canvas, float startX, float rightLimit,
                        float lineCenterY, float s);

// The text runs of the segments (label, names, hand), as drawn.
struct SegmentItem {
    TextRunItem text;
    float gap = 0;
};
std::vector<std::vector<SegmentItem>> resultSegmentItems(const std::vector<HandResultWording::Segment>& segments,
                                                         const FinalResultsPalette& palette);
