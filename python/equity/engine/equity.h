#pragma once
// Double-board all-in equity: each board is half the pot; the boards are
// completed from the unseen cards by enumerating every runout (up to
// kMaxEnumeratedRunouts) or by sampling `simulations` runouts.
#include <cstdint>
#include <utility>
#include <vector>

#include "python/equity/engine/card.h"

namespace equity {

inline constexpr std::uint64_t kMaxEnumeratedRunouts = 3000;

// Percent per seat id, one entry per distinct id in order of first
// appearance.
using SeatPercents = std::vector<std::pair<std::int64_t, double>>;

struct BoardEquities {
    SeatPercents board0;
    SeatPercents board1;
};

struct EquityRequest {
    std::vector<Hand> hands;            // 4 to 6 cards each
    std::vector<std::int64_t> seatIds;  // one per hand
    std::vector<Card> board0;           // 0 to 5 cards
    std::vector<Card> board1;           // 0 to 5 cards
    std::vector<Card> deadCards;
    std::uint64_t simulations = 2000;
};

// Runs without touching the Python runtime. Boards must hold at most five
// cards and hands 4 to 6, as the module's validation guarantees.
BoardEquities compute_board_equities(const EquityRequest& request);

// Share of the whole pot: the mean of the two board percents.
SeatPercents combine_boards(const SeatPercents& board0, const SeatPercents& board1);

// Every k-element subset of 0..n-1 (k at most 5), ascending within, listed in
// lexicographic order.
std::vector<std::vector<int>> index_combinations(int n, int k);

// Exact binomial coefficient C(n, k) for n up to 52.
std::uint64_t binomial(int n, int k);

}  // namespace equity
