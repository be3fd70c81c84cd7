#pragma once
// The sports look's seat card: a circular avatar on the left, slanted plates
// for the name, the action and the position, hole cards peeking over the top
// and an equity badge at the top right. This header fixes the card's geometry
// in card units (460 × 220 for two-card games, x right and y down from the
// card's top-left), its hole-card slots per game mode, the fitting of its
// texts between the avatar and the plate edges, its width, the action badge
// colours and the sports edge margins. Values are made once; everything else
// is pure and safe on any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "overlay/engine/skin_palette.h"

class TextRenderer;
struct SeatInfo;

namespace SeatCard {

using Point = std::array<float, 2>;
using Quad = std::array<Point, 4>;  // clockwise from the top-left

struct Geometry {
    Quad namePlate, namePlateInner, namePlateUpper, nameStripe;
    Point nameAnchor;
    Quad actionPlate;
    Point actionAnchor;
    Quad positionPill;
    Point positionAnchor;
    Point avatarCentre{106.666f, 83.333f};
    float avatarRadius = 89;
    Point size{460, 220};

    static const Geometry& twoCard();
    // The wider plates of the four- and five-card (Omaha) games.
    static const Geometry& fourCard();
    static const Geometry& forMode(std::string_view gameMode);
};

// The four- and five-card Omaha games.
bool isFourCardMode(std::string_view gameMode);

// One hole-card slot: its top-left and size in card units.
struct HoleCardSlot {
    Point at;
    Point size;
    friend bool operator==(const HoleCardSlot&, const HoleCardSlot&) = default;
};
// Left to right, for the game mode as the backend names it.
std::vector<HoleCardSlot> holeCardSlots(std::string_view gameMode);
// The same slots as rectangles (x, y, width, height): the animator's hole-card layout targets.
std::vector<std::array<float, 4>> holeCardSlotRects(std::string_view gameMode);

// "?" for an empty name, else its first 15 characters upper-cased.
std::string seatDisplayName(const SeatInfo& seat);
// The backend's displayAction, else the fallback, else "".
std::string shownActionText(const SeatInfo& seat, const std::optional<std::string>& fallback);

struct ActionColors {
    int kind = 0;
    OverlayColor top, bottom;
};
ActionColors actionBadgeColors(const std::string& shownText, const std::string& lastAction);

// A text's placement: offset of its centre from the anchor, and scale.
struct TextFit {
    float dx = 0, scale = 1;
    friend bool operator==(const TextFit&, const TextFit&) = default;
};
struct ActionFit {
    float spill = 0;  // how far the right bound moved past the plate
    float dx = 0, scale = 1;
    float textWidth = 0;
    friend bool operator==(const ActionFit&, const ActionFit&) = default;
};

// The fits for a text of the given width at scale 1 (card units).
TextFit fitNameWidth(float textWidth, bool fourCard);
ActionFit fitActionWidth(float textWidth, bool fourCard, bool tight);
TextFit fitPositionText(float textWidth);

// The same, measuring the upper-cased text as a sprite; none for an empty
// text or while its sprite cannot be made.
std::optional<TextFit> fitNameText(const SeatInfo& seat, TextRenderer* renderer, bool fourCard);
std::optional<ActionFit> fitActionText(const std::string& text, bool fourCard, bool tight, TextRenderer* renderer);

// The first action word of the text in the overlay language (unchanged in English).
std::string translateActionWords(const std::string& text);

// The card's width in units: the slots and the name plate, widened for an action text that spills.
float seatCardWidth(const std::string& shownText, std::string_view gameMode, TextRenderer* renderer);
float seatCardWidthForFit(const std::optional<ActionFit>& action, std::string_view gameMode);

struct EdgeMargins {
    float bottom = 53, left = 58, right = 83;
    bool legacy = false;
    friend bool operator==(const EdgeMargins&, const EdgeMargins&) = default;
};
// FC_SPORTS_EDGE, read once per process.
const EdgeMargins& sportsEdgeMargins();
// The rule for one value of the variable (none: absent).
EdgeMargins edgeMarginsFrom(const char* value);

// Small operations of the card drawing.
OverlayColor scaleColor(const OverlayColor& color, float factor);
Point roundedCornerPoint(const Point& from, const Point& to, float radius);
Point extendSegment(const Point& tip, const Point& base, float extra);
std::pair<Point, Point> quadSliceAt(const Quad& quad, float t);
OverlayColor gradientColorAt(const std::vector<std::pair<float, OverlayColor>>& stops, float x);
std::pair<float, float> lerpRange(const std::pair<float, float>& range, const std::pair<float, float>& target,
                                  float t);

// How far a hole card is revealed: 0 unless drawable and named; a scenario's
// fixed set decides when given, else the animator's reveal value.
struct RevealInput {
    bool drawable = false, hidden = false, folded = false;
    std::string card;
    std::optional<std::vector<std::string>> fixedCards;
    float fixedAmount = 1;
    float animatorValue = 0;
};
float holeCardRevealAmount(const RevealInput& input);

}  // namespace SeatCard
