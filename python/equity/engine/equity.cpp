#include "python/equity/engine/equity.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <unordered_map>

#include "python/equity/engine/hand_evaluator.h"
#include "python/equity/engine/thread_rng.h"

namespace equity {
namespace {

// The deck in its fixed order: values ascending, suits s, h, d, c within each.
std::vector<Card> remainingDeck(const EquityRequest& request) {
    std::bitset<52> used;
    auto mark = [&](const std::vector<Card>& cards) {
        for (const Card& c : cards) used.set(static_cast<std::size_t>(c.index()));
    };
    mark(request.deadCards);
    for (const Hand& hand : request.hands) mark(hand);
    mark(request.board0);
    mark(request.board1);

    constexpr std::array<std::uint8_t, 4> kSuitOrder{0, 2, 3, 1};
    std::vector<Card> deck;
    for (std::uint8_t value = 0; value < 13; ++value) {
        for (std::uint8_t suit : kSuitOrder) {
            const Card card{value, suit};
            if (!used.test(static_cast<std::size_t>(card.index()))) deck.push_back(card);
        }
    }
    return deck;
}

// Hands grouped by seat id. Credits and totals are kept per distinct seat, so
// hands that share an id add their credits together on every path.
class Seats {
public:
    explicit Seats(const std::vector<std::int64_t>& seatIds) {
        std::unordered_map<std::int64_t, int> seatOfId;
        for (std::int64_t id : seatIds) {
            const auto [it, added] = seatOfId.try_emplace(id, static_cast<int>(ids_.size()));
            if (added) ids_.push_back(id);
            seatOfHand_.push_back(it->second);
        }
    }
    std::size_t count() const { return ids_.size(); }
    int seatOfHand(std::size_t hand) const { return seatOfHand_[hand]; }

    SeatPercents percents(const std::vector<double>& values) const {
        SeatPercents out;
        out.reserve(ids_.size());
        for (std::size_t s = 0; s < ids_.size(); ++s) out.emplace_back(ids_[s], values[s]);
        return out;
    }

private:
    std::vector<std::int64_t> ids_;
    std::vector<int> seatOfHand_;
};

// Values every hand on one completed board and hands out the board's unit of
// credit to the best hand or hands.
class BoardCredit {
public:
    BoardCredit(const std::vector<Hand>& hands, const Seats& seats)
        : seats_(seats), values_(hands.size()), credit_(seats.count()) {
        keys_.reserve(hands.size());
        for (const Hand& hand : hands) keys_.push_back(hand_keys(hand));
    }

    // The credit list of this board: per seat, 1/k for each of the k winners.
    const std::vector<double>& credit_winners(const std::array<Card, 5>& board) {
        const BoardKeys boardKeys = board_keys(board);
        HandValue best = 0;
        for (std::size_t h = 0; h < keys_.size(); ++h) {
            values_[h] = omaha_value(keys_[h], boardKeys);
            best = std::max(best, values_[h]);
        }
        const auto winners = std::count(values_.begin(), values_.end(), best);
        const double share = 1.0 / static_cast<double>(winners);
        std::fill(credit_.begin(), credit_.end(), 0.0);
        for (std::size_t h = 0; h < values_.size(); ++h) {
            if (values_[h] == best) credit_[static_cast<std::size_t>(seats_.seatOfHand(h))] += share;
        }
        return credit_;
    }

private:
    const Seats& seats_;
    std::vector<HandKeys> keys_;
    std::vector<HandValue> values_;
    std::vector<double> credit_;
};

// A board's known cards followed by the cards a runout adds.
struct PartialBoard {
    explicit PartialBoard(const std::vector<Card>& known)
        : fixed(static_cast<int>(known.size())), missing(kBoardCards - fixed) {
        std::copy(known.begin(), known.end(), cards.begin());
    }
    std::array<Card, 5> cards{};
    int fixed;
    int missing;
};

void addInto(std::vector<double>& totals, const std::vector<double>& credit) {
    for (std::size_t s = 0; s < totals.size(); ++s) totals[s] += credit[s];
}

std::vector<double> percentsOf(const std::vector<double>& totals, double runouts) {
    std::vector<double> out(totals.size(), 0.0);
    if (runouts > 0) {
        for (std::size_t s = 0; s < totals.size(); ++s) out[s] = totals[s] / runouts * 100.0;
    }
    return out;
}

// Steps to the next k-subset of 0..n-1 in lexicographic order; false after
// the last.
bool nextCombination(std::array<int, 5>& idx, int k, int n) {
    int i = k - 1;
    while (i >= 0 && idx[i] == n - k + i) --i;
    if (i < 0) return false;
    ++idx[i];
    for (int j = i + 1; j < k; ++j) idx[j] = idx[j - 1] + 1;
    return true;
}

}  // namespace

std::uint64_t binomial(int n, int k) {
    if (k < 0 || n < k) return 0;
    std::uint64_t result = 1;
    for (int i = 1; i <= k; ++i) result = result * static_cast<std::uint64_t>(n - k + i) / static_cast<std::uint64_t>(i);
    return result;
}

std::vector<std::vector<int>> index_combinations(int n, int k) {
    std::vector<std::vector<int>> out;
    if (k < 0 || k > 5 || n < k) return out;
    std::array<int, 5> idx{};
    for (int i = 0; i < k; ++i) idx[i] = i;
    do {
        out.emplace_back(idx.begin(), idx.begin() + k);
    } while (k > 0 && nextCombination(idx, k, n));
    return out;
}

BoardEquities compute_board_equities(const EquityRequest& request) {
    const Seats seats(request.seatIds);
    if (request.hands.empty()) return {};
    if (request.hands.size() == 1) {
        const std::vector<double> all(1, 100.0);
        return {seats.percents(all), seats.percents(all)};
    }

    const std::vector<Card> deck = remainingDeck(request);
    const int n = static_cast<int>(deck.size());
    PartialBoard board0(request.board0);
    PartialBoard board1(request.board1);
    const int k0 = board0.missing;
    const int k1 = board1.missing;
    std::vector<double> totals0(seats.count(), 0.0);
    std::vector<double> totals1(seats.count(), 0.0);

    if (n < k0 + k1) return {seats.percents(totals0), seats.percents(totals1)};

    BoardCredit credit0(request.hands, seats);
    BoardCredit credit1(request.hands, seats);

    if (k0 == 0 && k1 == 0) {
        const auto& c0 = credit0.credit_winners(board0.cards);
        const auto& c1 = credit1.credit_winners(board1.cards);
        return {seats.percents(percentsOf(c0, 1.0)), seats.percents(percentsOf(c1, 1.0))};
    }

    const std::uint64_t runouts = binomial(n, k0) * binomial(n - k0, k1);
    if (runouts <= kMaxEnumeratedRunouts) {
        std::uint64_t counted = 0;
        std::array<int, 5> idx0{};
        for (int i = 0; i < k0; ++i) idx0[i] = i;
        std::vector<Card> rest;
        rest.reserve(deck.size());
        do {
            // Board 0's completion is fixed across the inner loop: value it once.
            for (int i = 0; i < k0; ++i) board0.cards[board0.fixed + i] = deck[idx0[i]];
            const std::vector<double> c0 = credit0.credit_winners(board0.cards);
            rest.clear();
            for (int d = 0, i = 0; d < n; ++d) {
                if (i < k0 && idx0[i] == d) {
                    ++i;
                } else {
                    rest.push_back(deck[d]);
                }
            }
            const int m = static_cast<int>(rest.size());
            std::array<int, 5> idx1{};
            for (int i = 0; i < k1; ++i) idx1[i] = i;
            do {
                for (int i = 0; i < k1; ++i) board1.cards[board1.fixed + i] = rest[idx1[i]];
                addInto(totals0, c0);
                addInto(totals1, credit1.credit_winners(board1.cards));
                ++counted;
            } while (k1 > 0 && nextCombination(idx1, k1, m));
        } while (k0 > 0 && nextCombination(idx0, k0, n));
        const auto count = static_cast<double>(counted);
        return {seats.percents(percentsOf(totals0, count)), seats.percents(percentsOf(totals1, count))};
    }

    // Sampling: a partial Fisher-Yates shuffle of the unseen cards per runout,
    // continuing from the order the previous runout left.
    std::vector<Card> shuffled = deck;
    ThreadRng& rng = ThreadRng::current();
    const int drawn = k0 + k1;
    std::vector<double> fixed0;
    std::vector<double> fixed1;
    if (k0 == 0) fixed0 = credit0.credit_winners(board0.cards);
    if (k1 == 0) fixed1 = credit1.credit_winners(board1.cards);
    for (std::uint64_t s = 0; s < request.simulations; ++s) {
        for (int i = 0; i < drawn; ++i) {
            const auto j = static_cast<std::size_t>(i) + static_cast<std::size_t>(rng.below(static_cast<std::uint64_t>(n - i)));
            std::swap(shuffled[static_cast<std::size_t>(i)], shuffled[j]);
        }
        for (int i = 0; i < k0; ++i) board0.cards[board0.fixed + i] = shuffled[i];
        for (int i = 0; i < k1; ++i) board1.cards[board1.fixed + i] = shuffled[k0 + i];
        addInto(totals0, k0 == 0 ? fixed0 : credit0.credit_winners(board0.cards));
        addInto(totals1, k1 == 0 ? fixed1 : credit1.credit_winners(board1.cards));
    }
    const auto count = static_cast<double>(request.simulations);
    return {seats.percents(percentsOf(totals0, count)), seats.percents(percentsOf(totals1, count))};
}

SeatPercents combine_boards(const SeatPercents& board0, const SeatPercents& board1) {
    SeatPercents share;
    share.reserve(board0.size());
    std::unordered_map<std::int64_t, double> percent1;
    for (const auto& [seat, p] : board1) percent1.emplace(seat, p);
    for (const auto& [seat, percent0] : board0) {
        const auto it = percent1.find(seat);
        share.emplace_back(seat, (percent0 + (it == percent1.end() ? 0.0 : it->second)) * 0.5);
    }
    return share;
}

}  // namespace equity
