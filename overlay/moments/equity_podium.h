#pragma once
// Who leads on equity: the gold seats (the leader and everyone within 0.01 of
// it) and a clear second, over the whole hand and per board of a two-board hand.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/seat_info.h"

namespace EquityRanking {

struct Podium {
    std::vector<std::int64_t> gold;
    std::optional<std::int64_t> second;
    friend bool operator==(const Podium&, const Podium&) = default;
};

Podium podium(const std::vector<SeatInfo>& seats);
// Only when some in-hand seat has exactly two per-board percentages; else none.
std::optional<std::array<Podium, 2>> boardPodiums(const std::vector<SeatInfo>& seats);

}  // namespace EquityRanking
