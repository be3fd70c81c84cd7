#include <gtest/gtest.h>

#include "overlay/animator/animator_state.h"
#include "overlay/animator/rail_seats.h"
#include "overlay/graphics/rail_layout.h"
#include "overlay/graphics/sports_seat_card.h"
#include "overlay/renderer/seat_pass.h"

namespace {
SeatInfo seat(std::int64_t id, std::vector<std::string> cards) {
    SeatInfo s;
    s.seatId = id;
    s.name = "P" + std::to_string(id);
    s.inHand = true;
    s.cards = std::move(cards);
    s.handIsLive = true;
    s.stack = 1000;
    return s;
}
RenderState hand(std::vector<SeatInfo> seats) {
    RenderState s;
    s.handPhase = "flop";
    s.seats = std::move(seats);
    return s;
}
}  // namespace

TEST(SeatRailStage, EntrancesFlipsFoldAndExit) {
    Animator a;
    auto s = hand({seat(1, {"As", "Kd"}), seat(2, {"", ""}), seat(3, {"Qh", "Qc"})});
    s.seats[1].cards.clear();
    s.seats[1].lastAction = "POST BLIND 1";  // only posted: off the rail
    a.advanceFrame(s, 1, 1920, 1080);
    EXPECT_EQ(a.lastVisibleCount, 2);
    EXPECT_EQ(a.seatRecord(1).seatEntrance->seatStaggerIdx, 0);
    EXPECT_EQ(a.seatRecord(3).seatEntrance->seatStaggerIdx, 1);
    EXPECT_FALSE(a.seatRecord(2).lastVisible);
    ASSERT_EQ(a.seatRecord(1).holeCardFlips.size(), 2u);
    EXPECT_DOUBLE_EQ(a.seatRecord(1).holeCardFlips[1].startTime, 1.2);

    s.seats[1].lastAction = "CALL 2";  // acts: joins the rail
    a.advanceFrame(s, 2, 1920, 1080);
    EXPECT_TRUE(a.seatRecord(2).lastVisible);

    // Seat 1 folds: its cards turn down at once, the plate leaves 0.7 s later.
    s.seats[0].cards.clear();
    s.seats[0].inHand = false;
    a.advanceFrame(s, 3, 1920, 1080);
    auto& folded = a.seatRecord(1);
    ASSERT_TRUE(folded.seatExit);
    EXPECT_DOUBLE_EQ(folded.seatExit->delay, 0.7);
    EXPECT_EQ(folded.holeCardUnflips.size(), 2u);
    EXPECT_DOUBLE_EQ(folded.holeCardUnflips[1].startTime, 3.1);
    EXPECT_EQ(a.holeCardUnflip(1, 0)->second, "As");
    EXPECT_TRUE(a.isSeatLeaving(1, 3.5));

    // Seat 3 leaves the state altogether: it slides out after the rail's seats.
    s.seats.pop_back();
    a.advanceFrame(s, 4, 1920, 1080);
    ASSERT_TRUE(a.seatRecord(3).seatExit);
    EXPECT_GE(a.seatRecord(3).seatExit->delay, 0.7);
    EXPECT_EQ(a.departedSeats(s, 4.2).size(), 1u);
}

TEST(SeatRailStage, PayoutShownOnceAndStackCounts) {
    Animator a;
    auto s = hand({seat(1, {"As", "Kd"})});
    a.advanceFrame(s, 1, 1920, 1080);
    s.seats[0].payoutDelta = 200;
    s.seats[0].stack = 1200;
    a.advanceFrame(s, 2, 1920, 1080);
    EXPECT_EQ(a.payoutDeltaOnAir(1, 2.5), 200);
    EXPECT_EQ(a.stackFlash(1, 2.1).direction, 1);
    EXPECT_GT(a.displayedStack(1, 1200, 2.2), 1000);
    for (double t = 3; t < 9; t += 1) a.advanceFrame(s, t, 1920, 1080);
    EXPECT_DOUBLE_EQ(*a.seatRecord(1).payoutDeltaStart, 2);  // not restarted
    EXPECT_FALSE(a.payoutDeltaOnAir(1, 8.5));
}

TEST(SeatRailStage, ActionOnSlidesOutAndBack) {
    Animator a;
    auto s = hand({seat(1, {"As", "Kd"}), seat(2, {"2c", "3c"})});
    s.actionOnSeat = 1;
    a.advanceFrame(s, 1, 1920, 1080);
    EXPECT_FLOAT_EQ(a.actionOnTranslation(1, 2), 170);
    EXPECT_GT(a.slideRightOffset(1, 1.4), 60);
    s.seats[0].lastAction = "RAISE 20";  // acted: slides back
    a.advanceFrame(s, 2, 1920, 1080);
    EXPECT_FLOAT_EQ(a.actionOnTranslation(1, 3), 0);
    a.advanceFrame(s, 3, 1920, 1080);  // still the action seat: no new slide
    EXPECT_FALSE(a.seatRecord(1).actionOnLast);
}

TEST(SeatRailStage, TransitionsHoldEntrancesAndCounts) {
    Animator a;
    a.advanceFrame(hand({}), 1, 1920, 1080);
    auto waiting = hand({});
    waiting.handPhase = "waiting";
    a.advanceFrame(waiting, 2, 1920, 1080);
    auto live = hand({seat(1, {"As", "Kd"})});
    live.handPhase = "preflop";
    a.advanceFrame(live, 5, 1920, 1080);  // a wipe to live starts now
    EXPECT_FALSE(a.seatRecord(1).seatEntrance);
    EXPECT_TRUE(a.seatRecord(1).holeCardFlips.empty());
    EXPECT_TRUE(a.seatRecord(1).lastVisible);
}

TEST(SeatRailStage, FirstFramePlacesEverySeatWhereTheSeatPassDrawsIt) {
    struct Surface {
        float width, height;
        const char* mode;
    } surfaces[] = {{1920, 1080, "holdem"}, {1080, 1920, "holdem"}, {1080, 1920, "plo"}};
    for (const auto& surface : surfaces) {
        SCOPED_TRACE(std::string(surface.mode) + (surface.width > surface.height ? " landscape" : " portrait"));
        Animator a;
        auto s = hand({seat(1, {"As", "Kd"}), seat(2, {"2c", "3c"}), seat(3, {"Qh", "Qc"})});
        s.gameMode = surface.mode;
        s.seats[1].winPercentageBoards = std::vector<double>{40, 60};  // run twice: room for a second badge
        a.advanceFrame(s, 1, surface.width, surface.height);

        const auto rail = railLayout(3, surface.width, surface.height, surface.mode, 25);
        const bool portrait = surface.height > surface.width;
        // What the seat pass would draw with no rail memory at all.
        const auto own = overlay::renderer::placeSeats(s, Animator{}, surface.width, surface.height, 1);
        const auto drawn = overlay::renderer::placeSeats(s, a, surface.width, surface.height, 1);
        ASSERT_EQ(own.size(), 3u);
        ASSERT_EQ(drawn.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const auto& rec = a.seatRecord(i + 1);
            EXPECT_FALSE(rec.repositionStart) << "no move on the first frame";
            EXPECT_FLOAT_EQ(rec.displayedOriginY, rail.yAt(i));
            EXPECT_FLOAT_EQ(rec.displayedScale, rail.scale);
            EXPECT_EQ(rec.displayedOriginXInitialized, portrait);
            if (portrait) {
                EXPECT_FLOAT_EQ(rec.displayedOriginX, rail.xAt(i));
            }
            EXPECT_NEAR(drawn[i].y, own[i].y, 1e-3) << i;
            EXPECT_NEAR(drawn[i].x, own[i].x, 1e-3) << i;
            EXPECT_NEAR(drawn[i].scale, own[i].scale, 1e-6) << i;
            EXPECT_EQ(rec.cardLayoutTargets, SeatCard::holeCardSlotRects(surface.mode));
            EXPECT_EQ(rec.cardLayoutStart, 0);
        }
    }
}

TEST(SeatRailStage, RailMovesWaitForALeavingSeat) {
    struct Case {
        const char* name;
        bool holdsEntrances;
        int seatsBefore;
        std::vector<std::int64_t> leave, join;
        double hold, duration;
    } cases[] = {
        {"a fold frees its place after 1.2 s", true, 3, {1}, {}, 1.2, 0.5},
        {"a seat joining a complete rail moves the others at once", true, 6, {}, {7}, 0, 0.4},
        {"a fold and a join in one frame: the sets differ", true, 3, {1}, {4}, 1.2, 0.5},
        {"a fold and a join in one frame: the counts agree", false, 3, {1}, {4}, 0, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Animator a;
        a.holdsEntrancesForRail = c.holdsEntrances;
        std::vector<SeatInfo> seats;
        for (int id = 1; id <= c.seatsBefore; ++id) seats.push_back(seat(id, {"2c", "3c"}));
        a.advanceFrame(hand(seats), 1, 1920, 1080);

        for (auto id : c.leave) seats[id - 1].cards.clear(), seats[id - 1].inHand = false;
        for (auto id : c.join) seats.push_back(seat(id, {"7h", "8h"}));
        const double now = 2;
        a.advanceFrame(hand(seats), now, 1920, 1080);

        std::vector<std::int64_t> rail;
        for (const auto& s : seats)
            if (s.inHand) rail.push_back(s.seatId);
        const auto layout = railLayout(int(rail.size()), 1920, 1080, "holdem", 0);
        const auto before = railLayout(c.seatsBefore, 1920, 1080, "holdem", 0);
        for (int i = 0; i < int(rail.size()); ++i) {
            const auto id = rail[i];
            SCOPED_TRACE(id);
            const auto& rec = a.seatRecord(id);
            const bool joined = std::find(c.join.begin(), c.join.end(), id) != c.join.end();
            if (joined) {  // stands at its place at once
                EXPECT_FALSE(rec.repositionStart);
                EXPECT_FLOAT_EQ(a.seatOriginY(id, -1, now), layout.yAt(i));
                continue;
            }
            const float from = before.yAt(int(id - 1)), to = layout.yAt(i);
            if (std::abs(to - from) < 0.5f && std::abs(layout.scale - before.scale) < 0.001f) {
                EXPECT_FALSE(rec.repositionStart);
                continue;
            }
            ASSERT_TRUE(rec.repositionStart);
            const double start = now + c.hold;
            EXPECT_DOUBLE_EQ(*rec.repositionStart, start);
            EXPECT_DOUBLE_EQ(rec.repositionDuration, c.duration);
            EXPECT_FLOAT_EQ(a.seatOriginY(id, -1, start - 0.01), from);
            EXPECT_NEAR(a.seatOriginY(id, -1, start + c.duration / 2), (from + to) / 2, 1e-3);
            EXPECT_FLOAT_EQ(a.seatOriginY(id, -1, start + c.duration), to);
            EXPECT_FLOAT_EQ(a.seatScale(id, -1, start + c.duration), layout.scale);
        }
        // Once the move is over the record's shown values rest on the targets.
        a.advanceFrame(hand(seats), now + 3, 1920, 1080);
        for (int i = 0; i < int(rail.size()); ++i) {
            EXPECT_FLOAT_EQ(a.seatRecord(rail[i]).displayedOriginY, layout.yAt(i));
            EXPECT_FLOAT_EQ(a.seatRecord(rail[i]).displayedScale, layout.scale);
        }
    }
}

TEST(SeatRailStage, PortraitSeatsMoveAcrossColumns) {
    Animator a;
    std::vector<SeatInfo> seats{seat(1, {"2c", "3c"}), seat(2, {"4c", "5c"}), seat(3, {"6c", "7c"})};
    a.advanceFrame(hand(seats), 1, 1080, 1920);
    seats[0].cards.clear(), seats[0].inHand = false;
    a.advanceFrame(hand(seats), 2, 1080, 1920);
    const auto layout = railLayout(2, 1080, 1920, "holdem", 0);
    // Seat 2 goes from the right column to the left one, seat 3 from the second row to the first.
    const auto& two = a.seatRecord(2);
    EXPECT_FLOAT_EQ(two.repositionFromX, layout.xAt(1));
    EXPECT_FLOAT_EQ(two.repositionTargetX, layout.xAt(0));
    EXPECT_FLOAT_EQ(a.seatOriginX(3, -1, 3.2 + 0.5), layout.xAt(1));
    EXPECT_FLOAT_EQ(a.seatOriginY(3, -1, 3.2 + 0.5), layout.yAt(1));
    // The leaving seat slides out to the left from the left column.
    ASSERT_TRUE(a.seatRecord(1).seatExit);
    EXPECT_EQ(a.seatRecord(1).seatExit->direction, SlideOutDirection::left);
}

// One seat folds while another's cards are read in the same publish: with the
// rail held, no two drawn plates ever overlap and every seat ends up drawn;
// judged by counts alone (the old rule), the reader lands on a plate still there.
TEST(SeatRailStage, FoldAndReadInOnePublishNeverOverlap) {
    auto publish = [](bool after) {
        std::vector<SeatInfo> seats;
        for (std::int64_t id : {1, 2, 3, 4, 5, 7}) {
            const bool read = id != 2 && id != 5;
            seats.push_back(seat(id, read ? std::vector<std::string>{"9c", "8d"} : std::vector<std::string>{}));
        }
        if (after) {
            seats[0].cards.clear(), seats[0].inHand = false, seats[0].lastAction = "FOLD";
            seats[4].cards = {"9d", "7s"};
        }
        return hand(seats);
    };
    for (bool holds : {true, false}) {
        SCOPED_TRACE(holds ? "rail held" : "counts only");
        Animator a;
        a.holdsEntrancesForRail = holds;
        int overlapping = 0;
        std::set<std::int64_t> drawnAtEnd;
        for (int frame = -90; frame <= 105; ++frame) {
            const double now = 100 + frame / 30.0;
            const auto state = publish(frame >= 0);
            a.advanceFrame(state, now, 1920, 1080);
            // The plates drawn now: rail seats, and seats still leaving.
            const auto layout = railLayout(int(railSeats(state.seats).size()), 1920, 1080, "holdem", 0);
            std::vector<float> ys;
            std::set<std::int64_t> drawn;
            int k = 0;
            for (const auto& s : state.seats) {
                const bool member = isRailSeat(s);
                if (!member && !a.isSeatLeaving(s.seatId, now)) continue;
                const float slotY = layout.yAt(k);
                if (member) ++k;
                const auto& rec = a.seatRecord(s.seatId);
                if (rec.seatEntrance && rec.seatEntrance->startTime > now) continue;
                if (rec.seatExit) {
                    const double e = now - rec.seatExit->startTime - rec.seatExit->delay, d = rec.seatExit->duration;
                    if (e > 0 && e < d && 1 - (e / d) * (e / d) < 0.05) continue;
                }
                ys.push_back(a.seatOriginY(s.seatId, slotY, now));
                drawn.insert(s.seatId);
            }
            bool overlap = false;
            for (size_t i = 0; i < ys.size(); ++i)
                for (size_t j = i + 1; j < ys.size(); ++j) overlap |= std::abs(ys[i] - ys[j]) < 110 * layout.scale;
            if (frame >= 0 && overlap) ++overlapping;
            drawnAtEnd = drawn;
        }
        if (holds) EXPECT_EQ(overlapping, 0);
        else EXPECT_GT(overlapping, 0);
        EXPECT_EQ(drawnAtEnd, (std::set<std::int64_t>{3, 4, 5, 7}));
    }
}
