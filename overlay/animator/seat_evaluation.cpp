// What the seat and board drawing asks of the animator per element and frame:
// where a seat, badge, figure or card stands now, and the duplicate-card
// bookkeeping. Pure reads except where a query keeps drawing history.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "overlay/animator/animator_state.h"

namespace {
std::string upper(std::string text) {
    for (auto& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
constexpr double kPi = 3.14159265358979323846;
}  // namespace

Animator::Visibility Animator::handTransitionVisibility(float x, float y, float width, float height,
                                                        double now) const {
    if (!handTransition || handTransition->demo) return {true, x};
    const double e = now - handTransition->startTime;
    const double s = std::min(width, height) / 1080.0;
    double d;
    if (const auto cut = StingerTiming::cut(handTransition->stinger)) {
        if (e >= StingerTiming::end(handTransition->stinger)) return {true, x};
        d = (e - *cut) * 60000 + 357 * s;
    } else {
        if (e >= 0.65) return {true, x};
        d = slideInFrame(now, width, height, handTransition->startTime) + 0.3 * (y - height / 2) - x;
    }
    const bool passed = d >= 357 * s;
    const bool visible = handTransition->direction == HandTransitionAnimation::Direction::toBreak ? !passed : passed;
    return {visible, float(d)};
}

std::optional<SeatEntranceAnimation::Pose> Animator::seatEntrancePartPose(std::int64_t seatId, int part,
                                                                         double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat || !seat->seatEntrance) return std::nullopt;
    const auto& a = *seat->seatEntrance;
    if (!(now - a.startTime < SeatEntranceAnimation::length(a.seatStaggerIdx))) return std::nullopt;
    return SeatEntranceAnimation::partPose(part, a.seatStaggerIdx, now, a.startTime);
}

bool Animator::isSeatEntrancePending(std::int64_t seatId, double now) const {
    const auto* seat = findSeat(seatId);
    return seat && seat->seatEntrance && seat->seatEntrance->startTime > now;
}

namespace {
bool exitRuns(const Animator::SeatAnimState& seat, double now) {
    if (!seat.seatExit) return false;
    const auto& x = *seat.seatExit;
    return now - x.startTime - x.delay < x.duration;
}
bool unflipRuns(const Animator::SeatAnimState& seat, double now) {
    return std::any_of(seat.holeCardUnflips.begin(), seat.holeCardUnflips.end(),
                       [&](const auto& item) { return now - item.second.startTime < item.second.duration; });
}
}  // namespace

std::optional<SlideOutLeftAnimation::Pose> Animator::seatExitPose(std::int64_t seatId, double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat || !exitRuns(*seat, now)) return std::nullopt;
    const auto& x = *seat->seatExit;
    return SlideOutLeftAnimation::pose(x.direction, now, x.startTime, x.duration, x.delay);
}

bool Animator::isSeatLeaving(std::int64_t seatId, double now) const {
    const auto* seat = findSeat(seatId);
    return seat && (exitRuns(*seat, now) || unflipRuns(*seat, now));
}

std::vector<SeatInfo> Animator::leavingSeatSnapshots(double now) const {
    std::vector<SeatInfo> out;
    for (const auto& [id, seat] : seatAnims)
        if ((exitRuns(seat, now) || unflipRuns(seat, now)) && seat.lastSeatSnapshot) out.push_back(*seat.lastSeatSnapshot);
    return out;
}

std::vector<std::pair<SeatInfo, int>> Animator::departedSeats(const RenderState& state, double now) const {
    std::set<std::int64_t> present;
    for (const auto& s : state.seats) present.insert(s.seatId);
    std::vector<std::pair<SeatInfo, int>> out;  // the map keeps seat id order
    for (const auto& [id, seat] : seatAnims)
        if (exitRuns(seat, now) && seat.lastSeatSnapshot && !present.count(id))
            out.emplace_back(*seat.lastSeatSnapshot, seat.lastEquityRank);
    return out;
}

float Animator::seatOriginY(std::int64_t seatId, float fallback, double now) const {
    const auto* seat = findSeat(seatId);
    return seat && seat->displayedOriginYInitialized ? seat->displayedOriginYAt(now) : fallback;
}

float Animator::seatScale(std::int64_t seatId, float fallback, double now) const {
    const auto* seat = findSeat(seatId);
    return seat && seat->displayedScaleInitialized ? seat->displayedScaleAt(now) : fallback;
}

float Animator::seatOriginX(std::int64_t seatId, float fallback, double now) const {
    const auto* seat = findSeat(seatId);
    return seat && seat->displayedOriginXInitialized ? seat->displayedOriginXAt(now) : fallback;
}

float Animator::actionOnTranslation(std::int64_t seatId, double now) const {
    const auto* seat = findSeat(seatId);
    return seat ? seat->actionOnOffsetAt(now) : 0;
}

float Animator::slideRightOffset(std::int64_t seatId, double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat || !seat->slideRightStart) return 0;
    const double e = now - *seat->slideRightStart;
    if (!(e < 0.8)) return 0;
    const double c = Ease::clamp01(e / 0.8);
    const double eased = c < 0.5 ? 2 * c * c : 1 - 0.5 * (2 - 2 * c) * (2 - 2 * c);
    return float(67 * std::sin(kPi * eased));
}

std::optional<SlideOutLeftAnimation::Pose> Animator::cardCamHideSlide(double now) const {
    const float h = cardCamHideProgress(now);
    if (!(h > 0.0005f)) return std::nullopt;
    return SlideOutLeftAnimation::Pose{-480 * h, 1 - h};
}

std::array<float, 2> Animator::outsHitShake(std::int64_t seatId, double now) const {
    return outsTimeline.hitShake(seatId, now);
}
float Animator::outsHitFlash(std::int64_t seatId, double now) const { return outsTimeline.seatHitGlow(seatId, now); }

std::optional<BadgeEntranceAnimation::Pose> Animator::actionBadgeEntrancePose(std::int64_t seatId, double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat || !seat->actionBadgeEntrance) return std::nullopt;
    const auto& a = *seat->actionBadgeEntrance;
    if (!(now - a.startTime < a.duration)) return std::nullopt;
    return BadgeEntranceAnimation::pose(a.direction, now, a.startTime, a.duration);
}

std::optional<BadgeEntranceAnimation::Pose> Animator::equityBadgeEntrancePose(std::int64_t seatId, double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat || !seat->equityBadgeEntrance) return std::nullopt;
    const auto& a = *seat->equityBadgeEntrance;
    if (!(now - a.startTime < a.duration)) return std::nullopt;
    return BadgeEntranceAnimation::pose(a.direction, now, a.startTime, a.duration);
}

std::optional<std::pair<BadgeExitAnimation::Pose, std::string>> Animator::actionBadgeExitPose(std::int64_t seatId,
                                                                                             double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat || !seat->actionBadgeExit) return std::nullopt;
    const auto& x = *seat->actionBadgeExit;
    auto pose = BadgeExitAnimation::pose(x.kind, now, x.startTime, x.duration);
    if (!pose) return std::nullopt;
    return std::make_pair(*pose, seat->lastActionStringForExit);
}

std::optional<std::pair<BadgeExitAnimation::Pose, double>> Animator::equityBadgeExitPose(std::int64_t seatId,
                                                                                        double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat || !seat->equityBadgeExit || !seat->lastEquityValueForExit) return std::nullopt;
    const auto& x = *seat->equityBadgeExit;
    auto pose = BadgeExitAnimation::pose(x.kind, now, x.startTime, x.duration);
    if (!pose) return std::nullopt;
    return std::make_pair(*pose, *seat->lastEquityValueForExit);
}

std::optional<double> Animator::equitySplitAge(std::int64_t seatId, bool drawnAsPair, double now) {
    auto& seat = seatRecord(seatId);
    const double last = seat.equityLastDrawnAt;
    if (!drawnAsPair) seat.equitySplitStart.reset();
    else if (last > 0 && now - last < 0.25 && !seat.equityLastDrawnPair) seat.equitySplitStart = now;
    seat.equityLastDrawnPair = drawnAsPair;
    seat.equityLastDrawnAt = now;
    if (seat.equitySplitStart && now - *seat.equitySplitStart < 1.1) return now - *seat.equitySplitStart;
    return std::nullopt;
}

double Animator::displayedStack(std::int64_t seatId, double stack, double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat || !seat->stackCountAnim) return stack;
    const auto& a = *seat->stackCountAnim;
    if (now - a.startTime - a.delay >= a.duration) return stack;
    const double g = now - (a.startTime + a.delay);
    if (g <= 0) return a.from;
    // The figure steps 24 times a second rather than every frame.
    const double stepped = a.value(a.startTime + a.delay + std::floor(g * 24) / 24);
    if (chipsCarryCents) return stepped;
    const double cents = std::round(std::abs(stack) * 100);
    if (std::fmod(cents, 100) == 0) return std::round(stepped);
    return stepped;
}

Animator::Flash Animator::stackFlash(std::int64_t seatId, double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat || !seat->stackFlashStart) return {};
    const double e = now - *seat->stackFlashStart;
    if (!(e < 1.2)) return {};
    const double c = e / 1.2;
    const double intensity = c < 0.15 ? c / 0.15 : std::pow(1 - (c - 0.15) / 0.85, 2);
    return {seat->stackFlashDirection, intensity};
}

std::optional<double> Animator::payoutDeltaOnAir(std::int64_t seatId, double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat || !seat->payoutDeltaValue || !seat->payoutDeltaStart || !(now - *seat->payoutDeltaStart < 6))
        return std::nullopt;
    return seat->payoutDeltaValue;
}

std::optional<double> Animator::tankSeconds(std::int64_t seatId, double now) const {
    if (!tankKey || tankKey->seat != seatId) return std::nullopt;
    return now - tankSince;
}

double Animator::allInSeconds(std::int64_t seatId, double now) {
    auto it = sportsAllInSeen.find(seatId);
    AllInSeen seen = it == sportsAllInSeen.end() ? AllInSeen{now, now} : it->second;
    if (now - seen.last > 1) seen.start = now;  // the look was off for a while: it begins again
    sportsAllInSeen[seatId] = {seen.start, now};
    return now - seen.start;
}

std::optional<CardFlipAnimation> Animator::holeCardFlip(std::int64_t seatId, int index) const {
    const auto* seat = findSeat(seatId);
    if (!seat) return std::nullopt;
    auto it = seat->holeCardFlips.find(index);
    if (it == seat->holeCardFlips.end()) return std::nullopt;
    return it->second;
}

std::optional<std::pair<CardFlipAnimation, std::string>> Animator::holeCardUnflip(std::int64_t seatId,
                                                                                 int index) const {
    const auto* seat = findSeat(seatId);
    if (!seat || index < 0 || index >= int(seat->latchedFoldCards.size())) return std::nullopt;
    auto it = seat->holeCardUnflips.find(index);
    if (it == seat->holeCardUnflips.end() || seat->latchedFoldCards[index].empty()) return std::nullopt;
    return std::make_pair(it->second, seat->latchedFoldCards[index]);
}

std::optional<std::vector<Animator::Rect>> Animator::holeCardLayout(std::int64_t seatId, double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat || seat->cardLayoutTargets.empty()) return std::nullopt;
    return seat->cardLayoutRects(now);
}

float Animator::cardDeadness(std::int64_t seatId, const std::string& card, double now) const {
    const auto* seat = findSeat(seatId);
    if (!seat) return 0;
    auto it = seat->deadness.find(upper(card));
    return it == seat->deadness.end() ? 0 : it->second.value(now);
}

std::optional<std::int64_t> Animator::duplicateCardFirstHolder(const std::string& card) const {
    auto it = dupFirstHolder.find(upper(card));
    if (it == dupFirstHolder.end()) return std::nullopt;
    return it->second;
}

std::optional<std::pair<BoardBulkFlipAnimation, std::string>> Animator::boardBulkFlip(int slot) const {
    auto it = boardBulkFlips.find(slot);
    if (it == boardBulkFlips.end() || slot < 0 || slot >= int(latchedBoardForBulk.size()) ||
        latchedBoardForBulk[slot].empty())
        return std::nullopt;
    return std::make_pair(it->second, latchedBoardForBulk[slot]);
}

bool Animator::potBarShouldShow(const RenderState& state, double now) const {
    if (forcePotHideUntilNextHand) return false;
    auto dealt = [](const std::vector<std::string>& cards) {
        return std::any_of(cards.begin(), cards.end(), [](const std::string& c) { return !c.empty(); });
    };
    if (dealt(state.board)) return true;
    if (std::any_of(state.boards.begin(), state.boards.end(), dealt)) return true;
    if (!boardBulkFlips.empty() || dealt(latchedBoardForBulk)) return true;
    for (const auto& [id, seat] : seatAnims)
        if (seat.payoutDeltaStart && now - *seat.payoutDeltaStart < 6) return true;
    return state.pot > 0;
}

std::vector<std::string> Animator::mergedBoard(const std::vector<std::vector<std::string>>& boards) {
    std::vector<std::string> out;
    for (const auto& b : boards) out.insert(out.end(), b.begin(), b.end());
    return out;
}

void Animator::updateDuplicateCardHolders(const RenderState& state) {
    std::map<std::string, std::vector<std::int64_t>> holders;
    for (const auto& seat : state.seats) {
        if (!seat.inHand) continue;
        std::set<std::string> codes;
        for (const auto& c : seat.cards)
            if (!c.empty()) codes.insert(upper(c));
        for (const auto& code : codes) holders[code].push_back(seat.seatId);
    }
    std::erase_if(dupFirstHolder, [&](const auto& item) { return !holders.count(item.first); });
    for (const auto& [code, ids] : holders) {
        auto it = dupFirstHolder.find(code);
        if (it != dupFirstHolder.end() && std::find(ids.begin(), ids.end(), it->second) != ids.end()) continue;
        dupFirstHolder[code] = *std::min_element(ids.begin(), ids.end());
    }
}
