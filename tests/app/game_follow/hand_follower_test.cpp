// The hand follower's story of a table: one line per hand start and end, per
// street dealt and per result, nothing for snapshots that change nothing of
// that, and sound endings for hands whose end was never seen.
#include <gtest/gtest.h>

#include "app/game_follow/hand_follower.h"

namespace app {
namespace {

using Board = std::vector<std::string>;

TableView table(std::int64_t hand, std::string phase, std::vector<std::int64_t> inHand, std::vector<Board> boards = {{}},
                std::string mode = "holdem") {
    TableView view;
    view.handNumber = hand;
    view.handPhase = std::move(phase);
    view.gameMode = std::move(mode);
    for (std::int64_t seat = 1; seat <= 6; ++seat) {
        const bool in = std::find(inHand.begin(), inHand.end(), seat) != inHand.end();
        view.seats.push_back({seat, "P" + std::to_string(seat), in});
    }
    view.boards = std::move(boards);
    return view;
}

TableView paid(TableView view, std::map<std::int64_t, double> deltas) {
    view.payoutApplied = true;
    view.payoutDeltas = std::move(deltas);
    return view;
}

std::vector<std::string> follow(HandFollower& follower, const std::vector<TableView>& views) {
    std::vector<std::string> lines;
    for (const auto& view : views)
        for (auto& line : follower.observe(view)) lines.push_back(std::move(line));
    return lines;
}

TEST(HandFollower, TellsAHandToShowdownOnceEachStepHoweverManySnapshotsRepeatIt) {
    HandFollower follower;
    const Board flop{"Ah", "Kd", "7c"}, turn{"Ah", "Kd", "7c", "2s"}, river{"Ah", "Kd", "7c", "2s", "9h"};
    const auto lines = follow(follower, {
        table(0, "waiting", {}),
        table(12, "gather_cards", {1, 2, 3, 4}),
        table(12, "active", {1, 2, 3, 4}),
        table(12, "active", {1, 2, 3}),  // a fold: chips and seats move, no line
        table(12, "active", {1, 2, 3}, {flop}),
        table(12, "active", {1, 2, 3}, {flop}),
        table(12, "active", {1, 3}, {turn}),
        table(12, "active", {1, 3}, {river}),
        table(12, "showdown", {1, 3}, {river}),
        paid(table(12, "showdown", {1, 3}, {river}), {{3, 250}, {1, -125}}),
        paid(table(12, "showdown", {1, 3}, {river}), {{3, 250}, {1, -125}}),
        table(12, "waiting", {}),
        table(12, "waiting", {}),
    });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Hand #12 started: holdem, 4 seats in hand (1, 2, 3, 4)",
                         "Hand #12 flop: Ah Kd 7c",
                         "Hand #12 turn: Ah Kd 7c 2s",
                         "Hand #12 river: Ah Kd 7c 2s 9h",
                         "Hand #12 showdown won by P3 (seat 3) +$250",
                         "Hand #12 ended: holdem, 4 seats dealt in, 2 to the end",
                     }));
}

TEST(HandFollower, DoubleBoardOmahaAndAnUncontestedPot) {
    HandFollower follower;
    const auto lines = follow(follower, {
        table(3, "gather_cards", {2, 5, 6}, {{}, {}}, "plo"),
        table(3, "active", {2, 5, 6}, {{"2c", "3c", "4c"}, {"5d", "6d", "7d"}}, "plo"),
        paid(table(3, "active", {5}, {{"2c", "3c", "4c"}, {"5d", "6d", "7d"}}, "plo"), {{5, 40.5}}),
        table(4, "gather_cards", {1, 2}),  // the next hand arrives without a waiting view
    });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Hand #3 started: plo (2 boards), 3 seats in hand (2, 5, 6)",
                         "Hand #3 flop: 2c 3c 4c | 5d 6d 7d",
                         "Hand #3 won uncontested by P5 (seat 5) +$40.50",
                         "Hand #3 ended: plo, 3 seats dealt in, 1 to the end",
                         "Hand #4 started: holdem, 2 seats in hand (1, 2)",
                     }));
}

TEST(HandFollower, EdgesOfTheFeed) {
    struct Case {
        const char* name;
        std::vector<TableView> views;
        std::vector<std::string> expected;
    };
    const Board river{"Ah", "Kd", "7c", "2s", "9h"};
    const std::vector<Case> cases{
        {"only waiting: nothing to tell", {table(0, "waiting", {}), table(0, "waiting", {})}, {}},
        {"joined mid-hand: its dealt streets are not news",
         {table(8, "active", {1, 2}, {{"Ah", "Kd", "7c"}}), table(8, "active", {1, 2}, {river})},
         {"Hand #8 (joined in progress): holdem, 2 seats in hand (1, 2)", "Hand #8 river: Ah Kd 7c 2s 9h"}},
        {"an all-in run-out jumps to the river",
         {table(9, "gather_cards", {1, 2}), table(9, "showdown", {1, 2}, {river})},
         {"Hand #9 started: holdem, 2 seats in hand (1, 2)", "Hand #9 river: Ah Kd 7c 2s 9h"}},
        {"payout arriving with the waiting phase still names the winner",
         {table(5, "active", {1, 2}), paid(table(5, "waiting", {}), {{2, 10}})},
         {"Hand #5 started: holdem, 2 seats in hand (1, 2)", "Hand #5 won uncontested by P2 (seat 2) +$10",
          "Hand #5 ended: holdem, 2 seats dealt in, 2 to the end"}},
        {"an end without a result says so",
         {table(6, "active", {1, 2}), table(6, "waiting", {})},
         {"Hand #6 started: holdem, 2 seats in hand (1, 2)",
          "Hand #6 ended: holdem, 2 seats dealt in, 2 to the end (no result seen)"}},
    };
    for (const auto& c : cases) {
        HandFollower follower;
        EXPECT_EQ(follow(follower, c.views), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace app
