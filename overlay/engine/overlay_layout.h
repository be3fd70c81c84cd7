#pragma once
// Fixed geometry of the overlay per canvas (horizontal 1920 × 1080, vertical
// 1080 × 1920) and board arrangement (one board, two hold'em boards, two
// Omaha boards): seat HUD size and card slots, avatar, pot bar and board
// cards; and the folding of a two-board layout into a shared run-out.
// Immutable values built once; callers get copies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/game_mode.h"
#include "overlay/engine/name_fit.h"

struct LayoutPoint {
    float x = 0, y = 0;
    friend bool operator==(const LayoutPoint&, const LayoutPoint&) = default;
};
struct LayoutSize {
    float width = 0, height = 0;
    friend bool operator==(const LayoutSize&, const LayoutSize&) = default;
};
struct LayoutRect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

struct CommonStyle {
    LayoutPoint avatarCenter;
    float avatarRadius = 0;
    float hudHeight = 0;
    LayoutSize holeCardSize;
    static const CommonStyle& shared();
};

struct AspectStyle {
    LayoutSize surfaceSize;
    std::optional<float> seatOriginX;
    float seatOriginY = 0;
    std::optional<float> maxWidthRatio;
    std::optional<float> verticalSidePad;
    static const AspectStyle& horizontal();
    static const AspectStyle& vertical();
};

struct GameModeStyle {
    std::int64_t holeCardCount = 0;
    std::vector<LayoutPoint> cardSlotOrigins;
    float hudWidth = 0;
    static const GameModeStyle& twoCard();
    static const GameModeStyle& fourCard();
};

struct BoardSlot {
    LayoutPoint point;
    bool hidden = false;
    friend bool operator==(const BoardSlot&, const BoardSlot&) = default;
};

struct VariantLayout {
    enum class Aspect { horizontal, vertical };

    Aspect aspect = Aspect::horizontal;
    GameMode mode;
    CommonStyle common;
    AspectStyle aspectStyle;
    GameModeStyle modeStyle;
    LayoutRect potBarRect;
    std::vector<LayoutPoint> boardCardOrigins;
    LayoutSize boardCardSize;
    std::optional<float> verticalUsableHeight;

    static const VariantLayout& horizontalHoldem();
    static const VariantLayout& horizontalPloDouble();
    static const VariantLayout& horizontalHoldemDouble();
    static const VariantLayout& verticalHoldem();
    static const VariantLayout& verticalPloDouble();
    static const VariantLayout& verticalHoldemDouble();

    // The layout for a game mode on a canvas (vertical when taller than wide).
    static VariantLayout make(GameMode mode, double width, double height);
    // Board slots; a ten-point list folds its first `sharedCount` (all five
    // when not shared) cards to the middle row and hides their twins.
    static std::vector<BoardSlot> boardSlots(const std::vector<LayoutPoint>& origins, std::int64_t sharedCount,
                                             bool shared);
};

// The kind of a seat's last action, which colours its action pill.
struct ActionKind {
    enum Case { fold, waiting, blind, check, call, bet, raise, allIn, straddle };
    Case value = waiting;
    constexpr ActionKind(Case c = waiting) : value(c) {}
    static ActionKind classify(std::string_view text, bool raiseAsBet);
    std::string_view text() const;
    friend constexpr bool operator==(ActionKind, ActionKind) = default;
};

struct OverlayColor;
// The top and bottom colours of an action pill (idle kinds take the current skin's).
std::pair<OverlayColor, OverlayColor> actionPillColors(ActionKind kind);

