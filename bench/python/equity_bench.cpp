// Equity engine throughput. Targets: at least 200 million five-card
// valuations per second on one core, and a call of 2,000 simulations with six
// 4-card hands on two empty boards in under 5 ms.
#include <benchmark/benchmark.h>

#include <random>

#include "python/equity/engine/equity.h"
#include "python/equity/engine/hand_evaluator.h"

namespace {

using equity::Card;

Card fromIndex(int i) { return Card{static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>(i % 4)}; }

std::vector<Card> parse(std::initializer_list<const char*> texts) {
    std::vector<Card> out;
    for (const char* t : texts) out.push_back(*equity::parse_card(t));
    return out;
}

// Valuations as the equity loop makes them: hand pair keys and board triple
// keys prepared, then 60 valuations (6 pairs x 10 triples) per hand and board.
void BM_OmahaValuations(benchmark::State& state) {
    std::mt19937 rng(7);
    std::vector<int> deck(52);
    for (int i = 0; i < 52; ++i) deck[i] = i;
    constexpr int kDeals = 256;
    std::vector<equity::HandKeys> hands;
    std::vector<equity::BoardKeys> boards;
    for (int d = 0; d < kDeals; ++d) {
        std::shuffle(deck.begin(), deck.end(), rng);
        hands.push_back(equity::hand_keys({fromIndex(deck[0]), fromIndex(deck[1]), fromIndex(deck[2]),
                                           fromIndex(deck[3])}));
        boards.push_back(equity::board_keys({fromIndex(deck[4]), fromIndex(deck[5]), fromIndex(deck[6]),
                                             fromIndex(deck[7]), fromIndex(deck[8])}));
    }
    std::int64_t valuations = 0;
    for (auto _ : state) {
        unsigned sum = 0;
        for (int h = 0; h < kDeals; ++h) {
            for (int b = 0; b < 16; ++b) sum += equity::omaha_value(hands[h], boards[(h + b) % kDeals]);
        }
        benchmark::DoNotOptimize(sum);
        valuations += kDeals * 16 * 60;
    }
    state.counters["valuations/s"] = benchmark::Counter(static_cast<double>(valuations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OmahaValuations);

// Five loose cards valued one by one, keys included.
void BM_FiveCardValue(benchmark::State& state) {
    std::mt19937 rng(11);
    std::vector<std::array<Card, 5>> hands(4096);
    std::vector<int> deck(52);
    for (int i = 0; i < 52; ++i) deck[i] = i;
    for (auto& h : hands) {
        std::shuffle(deck.begin(), deck.end(), rng);
        for (int i = 0; i < 5; ++i) h[i] = fromIndex(deck[i]);
    }
    std::int64_t valuations = 0;
    for (auto _ : state) {
        unsigned sum = 0;
        for (const auto& h : hands) sum += equity::five_card_value(h);
        benchmark::DoNotOptimize(sum);
        valuations += static_cast<std::int64_t>(hands.size());
    }
    state.counters["valuations/s"] = benchmark::Counter(static_cast<double>(valuations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FiveCardValue);

// The module's call minus argument conversion: six 4-card hands, two empty
// boards, 2,000 sampled runouts.
void BM_SixHandsTwoEmptyBoards(benchmark::State& state) {
    equity::EquityRequest request;
    request.hands = {parse({"Ah", "Ad", "Kc", "Qs"}), parse({"9h", "8h", "7c", "6c"}),
                     parse({"2s", "3s", "4d", "5d"}), parse({"Jh", "Jd", "Tc", "9c"}),
                     parse({"Ks", "Kd", "Qh", "Qd"}), parse({"7s", "7d", "6s", "5s"})};
    request.seatIds = {1, 2, 3, 4, 5, 6};
    request.simulations = 2000;
    for (auto _ : state) {
        auto result = equity::compute_board_equities(request);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel("2000 runouts, 6 hands, 2 boards");
}
BENCHMARK(BM_SixHandsTwoEmptyBoards)->Unit(benchmark::kMillisecond);

}  // namespace
