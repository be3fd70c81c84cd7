#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "overlay/moments/outs_timeline.h"

using nlohmann::json;

TEST(OutsPayload, DecodesLeniently) {
    auto p = OutsPayload::decode(json::parse(R"({"board":1,"street":"turn","seats":[{"seat_id":3,"outs":["Ah","Kd"]}]})"));
    EXPECT_EQ(p.boardIndex, 1);
    EXPECT_EQ(p.street, "turn");
    ASSERT_EQ(p.seats.size(), 1u);
    EXPECT_EQ(p.seats[0], (OutsPayload::Seat{3, {"Ah", "Kd"}, {}}));

    struct Case {
        const char* text;
        std::size_t seats;
    };
    const Case cases[] = {
        {R"({"seats":[{"seat_id":1,"outs":[],"chop":[]},{"seat_id":2,"chop":["2c"]}]})", 1},
        {R"({"seats":[{"seat_id":"1","outs":["Ah"]},{"seat_id":1.5,"outs":["Ah"]},{"outs":["Ah"]},{"seat_id":4,"outs":["Ah"]}]})", 1},
        {R"({"seats":[{"seat_id":1,"outs":["Ah",5]}]})", 0},
        {R"({"seats":[{"seat_id":1,"outs":["Ah",5],"chop":["Kd"]}]})", 1},
        {R"({"seats":{"seat_id":1}})", 0},
        {R"({"seats":"x","board":"2","street":7})", 0},
        {R"({"Seats":[{"seat_id":1,"outs":["Ah"]}]})", 0},
        {R"([1,2])", 0},
        {R"(17)", 0},
    };
    for (const auto& c : cases) {
        auto decoded = OutsPayload::decode(json::parse(c.text));
        EXPECT_EQ(decoded.seats.size(), c.seats) << c.text;
        EXPECT_EQ(decoded.boardIndex, 0) << c.text;
    }
    auto bad = OutsPayload::decode(json::parse(R"({"board":"2","street":7})"));
    EXPECT_EQ(bad.street, "");

    OutsPayload round{2, "river", {{5, {"Th"}, {"9c"}}, {6, {}, {}}}};
    auto back = OutsPayload::decode(round.encode());
    EXPECT_EQ(back.seats.size(), 1u);  // a seat with nothing disappears
    round.seats.pop_back();
    EXPECT_EQ(back, round);
    EXPECT_TRUE(round.encode()["seats"][0]["chop"].is_array());
}

namespace {
OutsPayload payload(std::vector<OutsPayload::Seat> seats, std::string street = "turn") {
    return OutsPayload{0, std::move(street), std::move(seats)};
}
std::vector<std::vector<std::string>> one(std::vector<std::string> board) { return {std::move(board)}; }
std::vector<int> count(const std::vector<std::vector<std::string>>& boards) {
    std::vector<int> out;
    for (const auto& b : boards) out.push_back(int(std::count_if(b.begin(), b.end(), [](auto& c) { return !c.empty(); })));
    return out;
}
}  // namespace

TEST(OutsTimeline, StripsEnterStayAndLeave) {
    OutsTimeline t;
    auto p = payload({{2, {"Ah"}, {}}, {5, {"Th"}, {}}});
    auto flop = one({"2c", "3d", "4h", "", ""});
    t.update(p, true, count(flop), flop, 10);
    EXPECT_TRUE(t.newHits.empty());
    EXPECT_DOUBLE_EQ(t.current.at(2).shownAt, 10.35);
    EXPECT_FALSE(t.hasVisibleStrips(10.2));
    EXPECT_TRUE(t.stripsForSeat(2, 10.2).empty());
    t.update(p, true, count(flop), flop, 10.5);
    EXPECT_DOUBLE_EQ(t.current.at(2).shownAt, 10.35);  // unchanged payloads keep their strips
    EXPECT_TRUE(t.hasVisibleStrips(10.5));

    // The turn is seat 5's ten, written "10h" on the board.
    auto turn = one({"2c", "3d", "4h", "10h", ""});
    auto p2 = payload({{2, {"Ah"}, {}}, {5, {"Th"}, {}}}, "river");
    t.update(p2, true, count(turn), turn, 11);
    ASSERT_EQ(t.newHits.size(), 1u);
    EXPECT_EQ(t.newHits[0], (OutsTimeline::Hit{5, "10h", 11.1}));
    EXPECT_DOUBLE_EQ(t.current.at(5).shownAt, 11.85);  // the street changed: new strips after a card
    EXPECT_EQ(t.leaving.size(), 2u);
    EXPECT_EQ(t.stripsForSeat(5, 11.21).size(), 1u);
    EXPECT_TRUE(t.stripsForSeat(5, 11.22).empty());
    EXPECT_TRUE(t.isAnimating(12));
    auto hits = t.takeNewHits();
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_TRUE(t.newHits.empty());
    EXPECT_GT(t.seatHitGlow(5, 11.3), 0.99f);
    EXPECT_EQ(t.seatHitGlow(5, 11.1 + 1.8), 0);
    EXPECT_EQ(t.hitShake(5, 11.8)[0], 0);
    t.update(p2, true, count(turn), turn, 11.22);  // exactly at the end: kept
    EXPECT_EQ(t.leaving.size(), 2u);
    t.update(p2, true, count(turn), turn, 11.23);
    EXPECT_TRUE(t.leaving.empty());
    t.update(p2, true, count(turn), turn, 12.9);
    EXPECT_FALSE(t.hits.count(5));

    // The hand ends: showing strips leave, no hits stay.
    t.update(p2, false, count(turn), turn, 13);
    EXPECT_TRUE(t.current.empty());
    EXPECT_EQ(t.leaving.size(), 2u);
}

TEST(OutsTimeline, HitsOnlyForNewlyFilledOutsOfShowingStrips) {
    OutsTimeline t;
    auto p = payload({{1, {"Ah"}, {"Kd"}}, {2, {"Qs"}, {}}});
    auto flop = one({"2c", "3d", "4h", "", ""});
    t.update(p, true, count(flop), flop, 1);
    t.update(p, true, count(flop), flop, 2);
    // A chop card is no hit; a changed (already filled) position is no hit.
    auto turn = one({"2c", "3d", "Qs", "Kd", ""});
    t.update(p, true, count(turn), turn, 3);
    EXPECT_TRUE(t.newHits.empty());
    // A strip still waiting to show never hits.
    OutsTimeline w;
    w.update(p, true, count(flop), flop, 1);
    auto ace = one({"2c", "3d", "4h", "Ah", ""});
    w.update(p, true, count(ace), ace, 1.1);
    EXPECT_TRUE(w.newHits.empty());
    // Duplicate seat ids: the last wins.
    OutsTimeline d;
    d.update(payload({{7, {"Ah"}, {}}, {7, {"2h"}, {}}}), true, count(flop), flop, 1);
    EXPECT_EQ(d.current.at(7).entry.seat.outs, std::vector<std::string>{"2h"});
}

TEST(OutsTimeline, DeferAndHeartbeat) {
    OutsTimeline t;
    auto p = payload({{2, {"Ah"}, {}}});
    auto flop = one({"2c", "3d", "4h"});
    t.update(p, true, count(flop), flop, 10);
    auto changes = t.takeHeartbeatChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (OutsTimeline::HeartbeatChange{true, 10.35}));
    t.deferStrip(2, 10.5);
    EXPECT_DOUBLE_EQ(t.current.at(2).shownAt, 10.62);
    t.deferStrip(2, 10.4);  // already later than now + 0.12
    EXPECT_DOUBLE_EQ(t.current.at(2).shownAt, 10.62);
    t.deferStrip(9, 10.4);
    EXPECT_FALSE(t.current.count(9));

    t.update(p, true, count(flop), flop, 11);
    auto turn = one({"2c", "3d", "4h", "Ah"});
    t.update(p, true, count(turn), turn, 12);  // a hit pauses the heartbeat for 2.5 s
    changes = t.takeHeartbeatChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FALSE(changes[0].on);
    EXPECT_TRUE(changes[1].on);
    EXPECT_DOUBLE_EQ(changes[1].at, 14.5);
    t.update(std::nullopt, true, count(turn), turn, 13);
    changes = t.takeHeartbeatChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0].on);
}
