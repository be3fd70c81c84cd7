#pragma once
// What the equity moments see of a frame: the per-tick digest of the render
// state (which seats take part, whether the hand is live, whether the game
// allows moments), the gate that hides the seats' own equity badges while a
// moment card speaks for them, and the ordering rules of the moment cards'
// sorts. Pure functions on the animator's or the renderer's thread.
#include <vector>

#include "overlay/moments/equity_moments.h"

struct Animator;
struct RenderState;

EquityMoments::Input equityMomentsInput(const RenderState& state);

// True while the seats' equity badges must stay hidden.
bool seatEquitySuppressed(const RenderState& state, const Animator& animator, double now);
// As above with the switch given (equityMomentsEnabled() in the one-argument form).
bool seatEquitySuppressed(const RenderState& state, const Animator& animator, double now, bool momentsEnabled);

// More than two seats are in the hand with cards.
bool hasMoreThanTwoLiveHands(const RenderState& state);

std::vector<long long> seatIds(const std::vector<EquityMoments::Seat>& seats);

// A ranked entry of a moment card's sort: its sort key and its seat.
struct EquityRankEntry {
    double key = 0;
    long long seatId = 0;
};

// a before b: by key when the two seats' animated equities differ by more
// than 0.5 points, else by their places in the previous order.
bool orderByAnimatedEquity(const EquityRankEntry& a, const EquityRankEntry& b, const EquityMoments::Numbers& numbers,
                           const std::vector<long long>& previousOrder, double now);
// a before b when a has moved up further between the second order and the
// current one (a seat missing from an order stands at 0).
bool orderByMovement(long long a, long long b, const std::vector<long long>& currentOrder,
                     const std::vector<long long>& secondOrder);
// The same rule between the moments' two stored orders (newer first).
struct EquityOrders {
    std::vector<long long> current, previous;
};
bool orderByMovementBetweenOrders(long long a, long long b, const EquityOrders& orders);
