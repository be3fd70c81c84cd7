#include "overlay/animator/rail_seats.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"

bool isRailSeat(const SeatInfo& seat) {
    if (!seat.inHand) return false;
    if (!seat.cards.empty()) return true;
    if (!seat.handIsLive) return false;
    if (seat.hasNoCamera) return seat.showsWithoutCamera;
    std::string action = seat.lastAction;
    for (auto& c : action) c = char(std::toupper(static_cast<unsigned char>(c)));
    const bool forced = action.empty() || action.rfind("POST BLIND", 0) == 0 || action.rfind("POST ", 0) == 0 ||
                        action == "POST" || action.rfind("STRADDLE", 0) == 0;
    return forced ? seat.actedEarlierThisHand : true;
}

std::vector<SeatInfo> railSeats(const std::vector<SeatInfo>& seats) {
    std::vector<SeatInfo> out;
    for (const auto& s : seats)
        if (isRailSeat(s)) out.push_back(s);
    return out;
}

namespace {

void appendMissing(std::vector<SeatInfo>& list, const std::vector<SeatInfo>& more) {
    for (const auto& seat : more)
        if (std::none_of(list.begin(), list.end(), [&](const SeatInfo& s) { return s.seatId == seat.seatId; }))
            list.push_back(seat);
}

bool transitionHoldsSeats(const Animator& animator, double now) {
    const auto& transition = animator.handTransition;
    return transition && !transition->demo &&
           transition->direction == HandTransitionAnimation::Direction::toBreak &&
           now - transition->startTime < StingerTiming::end(transition->stinger);
}

}  // namespace

std::vector<SeatInfo> railSeatsOnAir(const RenderState& state, const Animator& animator, double now) {
    std::vector<SeatInfo> list;
    for (const auto& seat : state.seats)
        if (isRailSeat(seat) || animator.isSeatLeaving(seat.seatId, now)) list.push_back(seat);
    appendMissing(list, animator.leavingSeatSnapshots(now));
    if (transitionHoldsSeats(animator, now)) appendMissing(list, animator.wipeHeldSeats);
    return list;
}
