#include "overlay/board/animator_view.h"

namespace overlay::board {

namespace {

// A flip's pose at the frame time; the 3-D turn while a flip3D or unflip3D runs.
CardFlipPose poseOf(const CardFlipAnimation& flip, double now, std::array<float, 2> centre, float perspective,
                    bool withTransform) {
    const auto p = CardFlipAnimation::pose(flip.kind, now, flip.startTime, flip.duration);
    CardFlipPose pose{p.faceUp, p.xScale, p.yScale, p.skew, std::nullopt};
    const bool running = now >= flip.startTime && now < flip.startTime + flip.duration;
    if (withTransform && running && flip.kind != CardFlipAnimation::Kind::popIn) {
        const Matrix4 m = CardFlipAnimation::transform(flip.kind, now, centre[0], centre[1], perspective,
                                                       flip.startTime, flip.duration);
        std::array<float, 16> columns{};
        for (size_t c = 0; c < 4; ++c)
            for (size_t r = 0; r < 4; ++r) columns[c * 4 + r] = m[c][r];
        pose.transform = columns;
    }
    return pose;
}

}  // namespace

bool AnimatorBoardAnimation::seatEntrancePending(SeatId id, double now) const {
    return animator_.isSeatEntrancePending(id, now);
}

std::optional<ElementEntrance> AnimatorBoardAnimation::seatEntranceElement(SeatId id, int element, double now) const {
    const auto pose = animator_.seatEntrancePartPose(id, element, now);
    if (!pose) return std::nullopt;
    return ElementEntrance{pose->xOffset, pose->scale, pose->opacity};
}

std::optional<std::pair<float, float>> AnimatorBoardAnimation::seatExitOffset(SeatId id, double now) const {
    const auto pose = animator_.seatExitPose(id, now);
    if (!pose) return std::nullopt;
    return std::pair<float, float>{pose->xOffset, pose->opacity};
}

std::optional<float> AnimatorBoardAnimation::cardCameraHide(double now) const {
    const float h = animator_.cardCamHideProgress(now);
    if (!(h > 0.0005f)) return std::nullopt;
    return std::min(h, 1.0f);
}

float AnimatorBoardAnimation::actionOnShift(SeatId id, double now) const { return animator_.actionOnTranslation(id, now); }

float AnimatorBoardAnimation::slideRightHump(SeatId id, double now) const { return animator_.slideRightOffset(id, now); }

std::array<float, 2> AnimatorBoardAnimation::outsHitShake(SeatId id, double now) const {
    return animator_.outsHitShake(id, now);
}

float AnimatorBoardAnimation::outsHitGlow(SeatId id, double now) const { return animator_.outsHitFlash(id, now); }

bool AnimatorBoardAnimation::handTransitionShows(float x, float y, float width, float height, double now) const {
    return animator_.handTransitionVisibility(x, y, width, height, now).visible;
}

std::optional<std::vector<LayoutRect>> AnimatorBoardAnimation::holeCardLayout(SeatId id, const std::vector<LayoutRect>&,
                                                                              double now) const {
    const auto rects = animator_.holeCardLayout(id, now);
    if (!rects) return std::nullopt;
    std::vector<LayoutRect> slots;
    for (const auto& r : *rects) slots.push_back({r[0], r[1], r[2], r[3]});
    return slots;
}

std::optional<CardFlipPose> AnimatorBoardAnimation::holeCardFlip(SeatId id, int slot, double now,
                                                                 std::array<float, 2> centre, float perspective) const {
    const auto flip = animator_.holeCardFlip(id, slot);
    if (!flip) return std::nullopt;
    return poseOf(*flip, now, centre, perspective, true);
}

std::optional<std::pair<CardFlipPose, std::string>> AnimatorBoardAnimation::holeCardUnflip(
    SeatId id, int slot, double now, std::array<float, 2> centre, float perspective) const {
    const auto unflip = animator_.holeCardUnflip(id, slot);
    if (!unflip) return std::nullopt;
    return std::pair{poseOf(unflip->first, now, centre, perspective, true), unflip->second};
}

float AnimatorBoardAnimation::cardDeadness(SeatId id, const std::string& code, double now) const {
    return animator_.cardDeadness(id, code, now);
}

std::optional<BoardAnimation::SeatId> AnimatorBoardAnimation::dupFirstHolder(const std::string& code) const {
    return animator_.duplicateCardFirstHolder(code);
}

double AnimatorBoardAnimation::displayedStack(SeatId id, double stack, double now) const {
    return animator_.displayedStack(id, stack, now);
}

std::optional<StackFlash> AnimatorBoardAnimation::stackFlash(SeatId id, double now) const {
    const auto flash = animator_.stackFlash(id, now);
    if (flash.direction == 0 || !(flash.intensity > 0)) return std::nullopt;
    return StackFlash{float(flash.intensity), flash.direction > 0};
}

std::optional<double> AnimatorBoardAnimation::payoutDelta(SeatId id, double now) const {
    return animator_.payoutDeltaOnAir(id, now);
}

std::optional<double> AnimatorBoardAnimation::tankElapsed(SeatId id, double now) const {
    return animator_.tankSeconds(id, now);
}

std::optional<float> AnimatorBoardAnimation::needsHighlight(SeatId id, double now) const {
    return animator_.needsHitGlow(id, now);
}

std::optional<std::pair<float, float>> AnimatorBoardAnimation::potBarTransition(double now) const {
    const auto& t = animator_.potBarTransition;
    if (!t || now - t->startTime >= PotBarTransitionAnimation::duration(t->kind, t->drop)) return std::nullopt;
    return PotBarTransitionAnimation::sample(t->kind, now, t->startTime, t->drop);
}

bool AnimatorBoardAnimation::potBarVisible(const RenderState& state, double now) const {
    return animator_.potBarShouldShow(state, now);
}

double AnimatorBoardAnimation::displayPot(bool hasBoardCard, double pot) const {
    return animator_.heldPotValue(hasBoardCard, pot);
}

float AnimatorBoardAnimation::equityHighlight(double now) const { return animator_.equityMoments.highlightAlpha(now); }

void AnimatorBoardAnimation::setSportsBoardOffsets(float boardDy, float shelfDx) {
    animator_.sportsBoardDy = boardDy;
    animator_.sportsShelfDx = shelfDx;
}

std::optional<CardFlipPose> AnimatorBoardAnimation::boardCardFlip(int slot, double now) const {
    const auto it = animator_.boardCardFlips.find(slot);
    if (it == animator_.boardCardFlips.end()) return std::nullopt;
    return poseOf(it->second, now, {0, 0}, 0, false);
}

float AnimatorBoardAnimation::boardGrey(int slot, double now) const {
    const auto it = animator_.boardGrey.find(slot);
    return it == animator_.boardGrey.end() ? 0 : it->second.value(now);
}

std::optional<BulkFlipPose> AnimatorBoardAnimation::bulkFlip(int slot, double now) const {
    const auto bulk = animator_.boardBulkFlip(slot);
    if (!bulk) return std::nullopt;
    const auto& b = bulk->first;
    const auto pose = BoardBulkFlipAnimation::pose(b.slotIdx, b.direction, now, b.startTime, b.duration);
    return BulkFlipPose{pose.showsBack || pose.width < 0, pose.width, pose.height, pose.opacity, bulk->second};
}

}  // namespace overlay::board
