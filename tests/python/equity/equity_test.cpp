#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "python/equity/engine/equity.h"
#include "python/equity/engine/thread_rng.h"

namespace equity {
namespace {

std::vector<Card> cards(std::initializer_list<const char*> texts) {
    std::vector<Card> out;
    for (const char* t : texts) {
        auto c = parse_card(t);
        EXPECT_TRUE(c.ok()) << t;
        if (c.ok()) out.push_back(*c);
    }
    return out;
}

std::map<std::int64_t, double> asMap(const SeatPercents& p) { return {p.begin(), p.end()}; }

TEST(EquityCompute, IndexCombinationsAreLexicographic) {
    EXPECT_EQ(index_combinations(4, 2),
              (std::vector<std::vector<int>>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(index_combinations(3, 0), (std::vector<std::vector<int>>{{}}));
    EXPECT_TRUE(index_combinations(2, 3).empty());
    EXPECT_EQ(index_combinations(36, 1).size(), 36u);
    EXPECT_EQ(index_combinations(47, 5).size(), 1533939u);
    EXPECT_EQ(binomial(52, 5), 2598960u);
    EXPECT_EQ(binomial(7, 0), 1u);
    EXPECT_EQ(binomial(3, 4), 0u);
}

EquityRequest twoHands() {
    EquityRequest r;
    r.hands = {cards({"9h", "8h", "3d", "4s"}), cards({"As", "Ad", "Jh", "Qd"})};
    r.seatIds = {1, 2};
    return r;
}

TEST(EquityCompute, CompleteBoardsSplitTheirHalves) {
    EquityRequest r = twoHands();
    r.hands.push_back(cards({"9d", "8s", "2c", "6h"}));  // ties hand 1 on board 0
    r.seatIds.push_back(3);
    r.board0 = cards({"9c", "8d", "2s", "5h", "Kd"});
    r.board1 = cards({"9s", "8c", "2h", "2c", "Kc"});
    const auto result = compute_board_equities(r);
    EXPECT_EQ(asMap(result.board0), (std::map<std::int64_t, double>{{1, 50.0}, {2, 0.0}, {3, 50.0}}));
    // Hand 3 holds 2c as well (a repeated card is accepted): deuces full of
    // nines on board 1.
    EXPECT_EQ(asMap(result.board1), (std::map<std::int64_t, double>{{1, 0.0}, {2, 0.0}, {3, 100.0}}));
    EXPECT_EQ(asMap(combine_boards(result.board0, result.board1)),
              (std::map<std::int64_t, double>{{1, 25.0}, {2, 0.0}, {3, 75.0}}));
}

TEST(EquityCompute, TrivialCases) {
    EquityRequest none;
    const auto empty = compute_board_equities(none);
    EXPECT_TRUE(empty.board0.empty());
    EXPECT_TRUE(empty.board1.empty());

    EquityRequest one;
    one.hands = {cards({"2c", "3d", "4h", "5s"})};
    one.seatIds = {-9};
    const auto single = compute_board_equities(one);
    EXPECT_EQ(single.board0, (SeatPercents{{-9, 100.0}}));
    EXPECT_EQ(single.board1, (SeatPercents{{-9, 100.0}}));

    // Too few unseen cards left to complete the boards: zero everywhere.
    EquityRequest crowded = twoHands();
    for (int i = 0; i < 12; ++i) {
        crowded.hands.push_back(cards({"2c", "2d", "2h", "2s"}));
        crowded.seatIds.push_back(10 + i);
    }
    crowded.deadCards = cards({"3c", "3d", "3h", "3s", "4c", "4d", "4h", "5c", "5d", "5h", "5s", "6c", "6d",
                               "6h", "6s", "7c", "7d", "7h", "7s", "Tc", "Td", "Th", "Ts", "Jc", "Jd", "Js",
                               "Qc", "Qh", "Qs", "Kc", "Kd", "Kh", "Ks", "Ac", "Ah", "9c", "9s", "8c", "8d"});
    const auto zero = compute_board_equities(crowded);
    for (const auto& [seat, p] : zero.board0) EXPECT_EQ(p, 0.0) << seat;
    for (const auto& [seat, p] : zero.board1) EXPECT_EQ(p, 0.0) << seat;
    EXPECT_EQ(zero.board0.size(), 14u);

    // No samples while the runouts are too many to enumerate: zero.
    EquityRequest flop = twoHands();
    flop.simulations = 0;
    const auto unsampled = compute_board_equities(flop);
    EXPECT_EQ(asMap(unsampled.board0), (std::map<std::int64_t, double>{{1, 0.0}, {2, 0.0}}));
}

// Repeated seat ids add the credits of every hand that carries them, on the
// complete-boards, enumerating and sampling paths alike.
TEST(EquityCompute, RepeatedSeatIdsSumTheirHands) {
    EquityRequest r;
    r.hands = {cards({"Ks", "Kd", "3c", "4c"}), cards({"As", "Ad", "5c", "6c"}), cards({"Qs", "Qd", "7c", "8c"})};
    r.seatIds = {7, 7, 8};
    r.board0 = cards({"Ah", "Kh", "2d", "9s", "Jd"});
    r.board1 = cards({"Qh", "Kc", "2s", "9d", "Jh"});
    const auto complete = compute_board_equities(r);
    EXPECT_EQ(complete.board0, (SeatPercents{{7, 100.0}, {8, 0.0}}));
    EXPECT_EQ(complete.board1, (SeatPercents{{7, 100.0}, {8, 0.0}}));  // the first hand wins board 1

    for (std::uint64_t simulations : {0ull, 500ull}) {
        EquityRequest open = r;
        open.board0.clear();
        open.board1.resize(4);
        open.simulations = simulations;
        const auto merged = compute_board_equities(open);
        EquityRequest distinct = open;
        distinct.seatIds = {7, 9, 8};
        const auto split = compute_board_equities(distinct);
        if (simulations == 0) {
            EXPECT_EQ(merged.board0[0].second, 0.0);
            continue;
        }
        // Sampled: seat 8 is unaffected by merging and the pair is summed.
        EXPECT_NEAR(merged.board0[0].second + merged.board0[1].second, 100.0, 1e-9);
        EXPECT_GT(merged.board0[0].second, split.board0[0].second + 20.0);
    }
    EquityRequest enumerated = r;
    enumerated.board1.resize(4);  // 31 runouts
    const auto merged = asMap(compute_board_equities(enumerated).board1);
    enumerated.seatIds = {7, 9, 8};
    const auto split = asMap(compute_board_equities(enumerated).board1);
    EXPECT_DOUBLE_EQ(merged.at(7), split.at(7) + split.at(9));
    EXPECT_EQ(merged.at(8), split.at(8));
}

TEST(EquityCompute, EnumeratedResultsIgnoreSimulations) {
    EquityRequest r = twoHands();
    r.board0 = cards({"9c", "8d", "2s", "5h"});
    r.board1 = cards({"9s", "8c", "2h", "2c"});
    r.simulations = 1;
    const auto a = compute_board_equities(r);
    r.simulations = 123456;
    const auto b = compute_board_equities(r);
    EXPECT_EQ(a.board0, b.board0);
    EXPECT_EQ(a.board1, b.board1);
    EXPECT_NEAR(a.board0[0].second + a.board0[1].second, 100.0, 1e-9);
}

TEST(EquityCompute, UniformPickCoversTheWholeRange) {
    ThreadRng& rng = ThreadRng::current();
    std::array<int, 7> counts{};
    for (int i = 0; i < 70000; ++i) ++counts[rng.below(7)];
    for (int c : counts) {
        EXPECT_GT(c, 9000);
        EXPECT_LT(c, 11000);
    }
}

// After fork the child's generator must not replay the parent's stream.
TEST(EquityCompute, ChildProcessReseedsTheGenerator) {
    ThreadRng::current().next();  // seeded in the parent
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        std::uint64_t draws[4];
        for (auto& d : draws) d = ThreadRng::current().next();
        const bool written = write(fds[1], draws, sizeof(draws)) == static_cast<ssize_t>(sizeof(draws));
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    std::uint64_t childDraws[4] = {};
    std::size_t got = 0;
    while (got < sizeof(childDraws)) {
        const ssize_t n = read(fds[0], reinterpret_cast<char*>(childDraws) + got, sizeof(childDraws) - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, sizeof(childDraws));
    std::uint64_t parentDraws[4];
    for (auto& d : parentDraws) d = ThreadRng::current().next();
    EXPECT_NE(std::vector<std::uint64_t>(childDraws, childDraws + 4),
              std::vector<std::uint64_t>(parentDraws, parentDraws + 4));
}

}  // namespace
}  // namespace equity
