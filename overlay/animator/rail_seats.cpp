#include "overlay/animator/rail_seats.h"

#include <cctype>
#include <string>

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
