#pragma once
// What the seat HUD and the pot bar read of the overlay animator for one
// frame, asked per seat, slot or card with the frame time. Drawing code sees
// the animator only through this view: AnimatorBoardAnimation (animator_view.h)
// answers from the renderer's Animator, tests answer with scripted values.
// Every answer defaults to "no animation running". Called on the drawing
// thread only; the few recording calls update the animator's per-seat notes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlay/engine/overlay_layout.h"

struct RenderState;

namespace overlay::board {

// A card turning, already evaluated at the frame time.
struct CardFlipPose {
    bool faceUp = true;
    float scaleX = 1, scaleY = 1, skew = 0;
    // The 3-D turn about the card's vertical centre line (column-major), for
    // flip3D and unflip3D while they run; none for a pop-in.
    std::optional<std::array<float, 16>> transform;
};

// A board card of a board being cleared or dealt all at once.
struct BulkFlipPose {
    bool mirrored = false;
    float scaleX = 1, scaleY = 1, shown = 1;
    std::string latchedCard;
};

// One element's entrance staging: horizontal offset, scale, alpha.
struct ElementEntrance {
    float dx = 0, scale = 1, alpha = 1;
};

struct StackFlash {
    float intensity = 0;
    bool up = true;  // a gain; false for a loss
};

class BoardAnimation {
public:
    virtual ~BoardAnimation() = default;
    using SeatId = std::int64_t;

    // Seat as a whole.
    virtual bool seatEntrancePending(SeatId, double) const { return false; }
    // Elements: 0 avatar, 1 plate, 2 equity badge, 3 action badge, 4…8 hole cards 1…5.
    virtual std::optional<ElementEntrance> seatEntranceElement(SeatId, int, double) const { return std::nullopt; }
    // (horizontal offset, alpha) while the seat slides out.
    virtual std::optional<std::pair<float, float>> seatExitOffset(SeatId, double) const { return std::nullopt; }
    // The card-camera seats' hide progress h (0…1) while it is above 0.0005.
    virtual std::optional<float> cardCameraHide(double) const { return std::nullopt; }
    virtual float actionOnShift(SeatId, double) const { return 0; }
    virtual float slideRightHump(SeatId, double) const { return 0; }
    virtual std::array<float, 2> outsHitShake(SeatId, double) const { return {0, 0}; }
    virtual float outsHitGlow(SeatId, double) const { return 0; }
    // Whether a surface point is clear of the hand transition's cover.
    virtual bool handTransitionShows(float, float, float, float, double) const { return true; }
    // Notes the centre of a seat's hole-card row for the skin's decoration.
    virtual void storeSeatAnchor(SeatId, std::array<float, 2>, float, double) {}

    // Hole cards.
    virtual std::optional<std::vector<LayoutRect>> holeCardLayout(SeatId, const std::vector<LayoutRect>&,
                                                                  double) const {
        return std::nullopt;
    }
    // A running flip of a slot, evaluated for a card centred at `centre`
    // with the given perspective distance.
    virtual std::optional<CardFlipPose> holeCardFlip(SeatId, int, double, std::array<float, 2>, float) const {
        return std::nullopt;
    }
    // The unflip of a folded slot with the card latched at the fold.
    virtual std::optional<std::pair<CardFlipPose, std::string>> holeCardUnflip(SeatId, int, double,
                                                                               std::array<float, 2>, float) const {
        return std::nullopt;
    }
    virtual float cardDeadness(SeatId, const std::string&, double) const { return 0; }
    virtual std::optional<SeatId> dupFirstHolder(const std::string&) const { return std::nullopt; }

    // Avatar, stack and plate.
    virtual double displayedStack(SeatId, double stack, double) const { return stack; }
    virtual std::optional<StackFlash> stackFlash(SeatId, double) const { return std::nullopt; }
    virtual std::optional<double> payoutDelta(SeatId, double) const { return std::nullopt; }
    virtual std::optional<double> tankElapsed(SeatId, double) const { return std::nullopt; }
    virtual std::optional<float> needsHighlight(SeatId, double) const { return std::nullopt; }
    // The sports look of the equity moments (the seat HUD's Sports Mode).
    virtual bool sportsLook() const { return false; }
    // How long the seat has been seen all-in in Sports Mode (records this frame).
    virtual double sportsAllInSeen(SeatId, double) { return 0; }
    virtual void clearSportsAllInSeen(SeatId) {}

    // Pot bar and board.
    // (dy, opacity) while the pot bar's entry or exit runs.
    virtual std::optional<std::pair<float, float>> potBarTransition(double) const { return std::nullopt; }
    // Without an animator: while a board card is dealt or the pot is above 0.
    virtual bool potBarVisible(const RenderState& state, double now) const;
    virtual double displayPot(bool, double pot) const { return pot > 0 ? pot : 0; }
    virtual float equityHighlight(double) const { return 0; }
    virtual float sportsShelfAlpha() const { return 0; }
    virtual void setSportsBoardOffsets(float, float) {}
    virtual std::optional<CardFlipPose> boardCardFlip(int, double) const { return std::nullopt; }
    virtual float boardGrey(int, double) const { return 0; }
    virtual std::optional<BulkFlipPose> bulkFlip(int, double) const { return std::nullopt; }
    virtual float outsCardGlow(const std::string&, double) const { return 0; }
};

}  // namespace overlay::board
