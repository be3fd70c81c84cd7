#pragma once
// The seats that take part in the current hand, as the seat rail shows them:
// a seat that has only posted a forced bet and shows no cards stays off the
// rail until it acts.
#include <vector>

#include "core/model/seat_info.h"

std::vector<SeatInfo> railSeats(const std::vector<SeatInfo>& seats);
bool isRailSeat(const SeatInfo& seat);
