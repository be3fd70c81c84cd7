#include "overlay/moments/equity_podium.h"

#include <algorithm>
#include <cmath>

namespace EquityRanking {
namespace {

constexpr double tie = 0.01;

struct Candidate {
    std::int64_t seatId;
    double percentage;
};

Podium rank(std::vector<Candidate> candidates) {
    Podium result;
    if (candidates.empty()) return result;
    // The order treats percentages within 0.01 as equal, which is not transitive;
    // an insertion sort stays well-defined with such an order (and seats are few).
    auto before = [](const Candidate& a, const Candidate& b) {
        if (std::abs(a.percentage - b.percentage) <= tie) return a.seatId < b.seatId;
        return a.percentage > b.percentage;
    };
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        for (std::size_t j = i; j > 0 && before(candidates[j], candidates[j - 1]); --j) {
            std::swap(candidates[j], candidates[j - 1]);
        }
    }
    const double top = candidates.front().percentage;
    std::size_t i = 0;
    while (i < candidates.size() && candidates[i].percentage >= top - tie) result.gold.push_back(candidates[i++].seatId);
    if (i < candidates.size()) {
        bool clear = i + 1 >= candidates.size() || std::abs(candidates[i + 1].percentage - candidates[i].percentage) > tie;
        if (clear) result.second = candidates[i].seatId;
    }
    return result;
}

}  // namespace

Podium podium(const std::vector<SeatInfo>& seats) {
    std::vector<Candidate> candidates;
    for (const auto& s : seats) {
        if (s.inHand && s.winPercentage > 0) candidates.push_back({s.seatId, s.winPercentage});
    }
    return rank(std::move(candidates));
}

std::optional<std::array<Podium, 2>> boardPodiums(const std::vector<SeatInfo>& seats) {
    auto hasTwo = [](const SeatInfo& s) { return s.inHand && s.winPercentageBoards && s.winPercentageBoards->size() == 2; };
    if (std::none_of(seats.begin(), seats.end(), hasTwo)) return std::nullopt;
    std::array<Podium, 2> out;
    for (std::size_t board = 0; board < 2; ++board) {
        std::vector<Candidate> candidates;
        for (const auto& s : seats) {
            if (hasTwo(s) && (*s.winPercentageBoards)[board] > 0) {
                candidates.push_back({s.seatId, (*s.winPercentageBoards)[board]});
            }
        }
        out[board] = rank(std::move(candidates));
    }
    return out;
}

}  // namespace EquityRanking
