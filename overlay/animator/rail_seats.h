#pragma once
// The seats that take part in the current hand, as the seat rail shows them:
// a seat that has only posted a forced bet and shows no cards stays off the
// rail until it acts.
#include <vector>

#include "core/model/seat_info.h"

struct RenderState;
struct Animator;

std::vector<SeatInfo> railSeats(const std::vector<SeatInfo>& seats);
bool isRailSeat(const SeatInfo& seat);

// The seats drawn on the rail at `now`, in rail order: the state's rail seats
// and seats still sliding out, then snapshots of seats that left the state
// while sliding out, then the seats a hand transition to the break holds.
std::vector<SeatInfo> railSeatsOnAir(const RenderState& state, const Animator& animator, double now);
