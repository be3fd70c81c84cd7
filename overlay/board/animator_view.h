#pragma once
// The board animation view over the renderer's Animator: each answer is the
// animator's own query at the frame time, turned into the drawing's terms.
// What the animator does not hold yet answers "nothing running".
#include "overlay/animator/animator_state.h"
#include "overlay/board/board_animation.h"
#include "overlay/graphics/skin_decor.h"

namespace overlay::board {

class AnimatorBoardAnimation final : public BoardAnimation {
public:
    explicit AnimatorBoardAnimation(Animator& animator) : animator_(animator) {}

    bool seatEntrancePending(SeatId id, double now) const override;
    std::optional<ElementEntrance> seatEntranceElement(SeatId id, int element, double now) const override;
    std::optional<std::pair<float, float>> seatExitOffset(SeatId id, double now) const override;
    std::optional<float> cardCameraHide(double now) const override;
    float actionOnShift(SeatId id, double now) const override;
    float slideRightHump(SeatId id, double now) const override;
    std::array<float, 2> outsHitShake(SeatId id, double now) const override;
    float outsHitGlow(SeatId id, double now) const override;
    // The halloween decoration follows each drawn seat's hole-card row.
    void storeSeatAnchor(SeatId id, std::array<float, 2> point, float scale, double now) override {
        if (auto* decor = dynamic_cast<HalloweenDecor*>(animator_.decorForSkin(OverlaySkin::halloween)))
            decor->anchors[id] = {point, scale, now};
    }
    float outsCardGlow(const std::string& code, double now) const override {
        return animator_.outsTimeline.cardHitGlow(code, now);
    }
    bool handTransitionShows(float x, float y, float width, float height, double now) const override;

    std::optional<std::vector<LayoutRect>> holeCardLayout(SeatId id, const std::vector<LayoutRect>& defaults,
                                                          double now) const override;
    std::optional<CardFlipPose> holeCardFlip(SeatId id, int slot, double now, std::array<float, 2> centre,
                                             float perspective) const override;
    std::optional<std::pair<CardFlipPose, std::string>> holeCardUnflip(SeatId id, int slot, double now,
                                                                       std::array<float, 2> centre,
                                                                       float perspective) const override;
    float cardDeadness(SeatId id, const std::string& code, double now) const override;
    std::optional<SeatId> dupFirstHolder(const std::string& code) const override;

    double displayedStack(SeatId id, double stack, double now) const override;
    std::optional<StackFlash> stackFlash(SeatId id, double now) const override;
    std::optional<double> payoutDelta(SeatId id, double now) const override;
    std::optional<double> tankElapsed(SeatId id, double now) const override;
    std::optional<float> needsHighlight(SeatId id, double now) const override;
    bool sportsLook() const override { return animator_.equityMoments.sports; }
    double sportsAllInSeen(SeatId id, double now) override { return animator_.allInSeconds(id, now); }
    void clearSportsAllInSeen(SeatId id) override { animator_.sportsAllInSeen.erase(id); }

    std::optional<std::pair<float, float>> potBarTransition(double now) const override;
    bool potBarVisible(const RenderState& state, double now) const override;
    double displayPot(bool hasBoardCard, double pot) const override;
    float equityHighlight(double now) const override;
    float sportsShelfAlpha() const override { return animator_.sportsShelfAlpha; }
    void setSportsBoardOffsets(float boardDy, float shelfDx) override;
    std::optional<CardFlipPose> boardCardFlip(int slot, double now) const override;
    float boardGrey(int slot, double now) const override;
    std::optional<BulkFlipPose> bulkFlip(int slot, double now) const override;

private:
    Animator& animator_;
};

}  // namespace overlay::board
