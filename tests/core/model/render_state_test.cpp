#include <gtest/gtest.h>

#include "core/model/render_state.h"
#include "core/model/render_state_builder.h"
#include "overlay/viewbased/game_state_snapshot.h"
#include "platform/dispatch/main_queue.h"

namespace {

Seat seat(std::int64_t id, bool inHand, std::vector<std::string> cards, std::optional<double> stack,
          std::string action = "", double bet = 0) {
    Seat s;
    s.seatId = id;
    s.inHand = inHand;
    s.cards = std::move(cards);
    s.stack = stack;
    s.lastAction = std::move(action);
    s.betThisRound = bet;
    return s;
}

RenderClockReading at(double t) { return {t, t}; }

}  // namespace

TEST(RenderState, EmptyAndDerivedValues) {
    const RenderState& e = RenderState::empty();
    EXPECT_EQ(e.publishedAt, 0);
    EXPECT_EQ(e.gameMode, "holdem");
    EXPECT_EQ(e.ritCall, RunItTwiceCall{});
    EXPECT_EQ(e.lockedStatsCards, defaultLockedStatsCards());
    EXPECT_EQ(e, RenderState::empty());

    RenderState s;
    s.gameMode = "holdem_double";
    s.boards = {{"AS"}};
    EXPECT_FALSE(s.drawsTwoBoards());
    s.gameMode = "plo";
    s.boards = {{"AS"}, {"KS"}};
    EXPECT_TRUE(s.drawsTwoBoards());
    s.gameMode = "holdem";
    EXPECT_FALSE(s.drawsTwoBoards());
    s.runItTwice = true;
    EXPECT_TRUE(s.drawsTwoBoards());
    s.ritSharedCount = 7;
    EXPECT_EQ(s.ritSharedCardCount(), 5);
    s.ritSharedCount = -2;
    EXPECT_EQ(s.ritSharedCardCount(), 0);
    s.ritSharedCount = 3;
    s.boards[1] = {"2C", "3C", "4C", "", ""};
    EXPECT_FALSE(s.secondRunHasOwnCards());

    RenderState later = s;
    later.publishedAt = 9;
    later.handNumber = 4;
    EXPECT_TRUE(later.sameFrame(s));
    EXPECT_NE(later, s);
}

TEST(SeatInfo, VoluntaryActionsAndCardBacks) {
    struct Case {
        const char* action;
        bool voluntary;
    };
    for (const Case& c : {Case{"post blind 2", false}, Case{"POST", false}, Case{"StRaDdLe 4", false}, Case{"", false},
                          Case{"POSTED", true}, Case{"call 40", true}}) {
        SeatInfo s;
        s.lastAction = c.action;
        EXPECT_EQ(s.actedVoluntarily(), c.voluntary) << c.action;
    }
    SeatInfo s;
    s.inHand = true;
    s.handIsLive = true;
    s.lastAction = "CALL 4";
    EXPECT_TRUE(s.showsCardBacks());
    s.hasNoCamera = true;
    s.showsWithoutCamera = false;
    EXPECT_FALSE(s.showsCardBacks());
}

TEST(RenderStateBuild, SeatsLabelsAndCopies) {
    resetRecountFirstSeenForTesting();
    GameStateSnapshot snap;
    snap.handPhase = "WAITING";
    snap.currentBet = 400;
    snap.seats = {
        seat(1, true, {"7H", "as"}, std::nullopt),                // no stack value: all in
        seat(2, true, {"KD", "AS"}, 150, "", 0),                  // faces 400 with 150 left
        seat(3, true, {"2C", "3C"}, 1000, "CHECK"),               // keeps CHECK
        seat(4, true, {"5C", "6C"}, 1000, "POST BLIND 2", 2),     // keeps its blind label
        seat(5, true, {"8C", "9C"}, 5000, "3-BET 300", 300),      // faces a 4-bet
        seat(6, false, {"AS", "QD"}, 0),                          // folded: no duplicate
        seat(7, true, {"4D", "5D"}, 1000, "STRADDLE 4", 4),
        seat(8, true, {"TD", "JD"}, 1000, "RAISE 400", 400),
    };
    snap.tournament.levelEndsAt = 1'700'000'000;
    RenderState s = buildRenderState(snap, at(100));
    EXPECT_EQ(s.currentBet, 400);
    EXPECT_TRUE(s.seats[0].isAllIn);
    EXPECT_EQ(s.seats[0].cards, (std::vector<std::string>{"as", "7H"}));
    EXPECT_EQ(s.seats[1].displayAction, "150 TO CALL");
    EXPECT_EQ(s.seats[2].displayAction, "CHECK");
    EXPECT_EQ(s.seats[3].displayAction, "POST BLIND 2");
    EXPECT_EQ(s.seats[4].displayAction, "100 TO CALL");
    EXPECT_EQ(s.seats[6].displayAction, "STRADDLE 4");
    EXPECT_EQ(s.seats[0].duplicateHoleCards, std::set<std::string>{"AS"});
    EXPECT_EQ(s.seats[1].duplicateHoleCards, std::set<std::string>{"AS"});
    EXPECT_TRUE(s.seats[5].duplicateHoleCards.empty());
    EXPECT_TRUE(s.seats[0].handIsLive);
    EXPECT_EQ(s.tournamentLevelEndsAt, 721'692'800);
    EXPECT_EQ(s.publishedAt, 100);

    GameStateSnapshot quiet;
    quiet.currentBet = 50;
    quiet.seats = {seat(1, true, {"AS", "KS"}, 100, "")};
    EXPECT_EQ(buildRenderState(quiet, at(0)).currentBet, 0);
}

TEST(RenderStateBuild, PayoutsAndPodiums) {
    GameStateSnapshot snap;
    Seat a = seat(1, true, {"AS", "AD"}, 100);
    a.winPercentage = 60;
    a.winPercentageBoards = std::vector<double>{60, 40, 1};
    Seat b = seat(2, true, {"KS", "KD"}, 100);
    b.winPercentage = 30;
    Seat c = seat(3, true, {"QS", "QD"}, 100);
    c.winPercentage = 10;
    snap.seats = {a, b, c};
    snap.payoutDeltas = {{1, 25}, {2, 0}};
    RenderState s = buildRenderState(snap, at(0));
    EXPECT_FALSE(s.seats[0].payoutDelta.has_value());
    EXPECT_FALSE(s.seats[0].winPercentageBoards.has_value());
    EXPECT_TRUE(s.goldEquitySeatBoards.empty());
    EXPECT_EQ(s.goldEquitySeats, std::vector<std::int64_t>{1});
    EXPECT_EQ(s.secondEquitySeat, 2);
    snap.payoutApplied = true;
    s = buildRenderState(snap, at(0));
    EXPECT_EQ(s.seats[0].payoutDelta, 25);
    EXPECT_FALSE(s.seats[1].payoutDelta.has_value());
}

TEST(RenderStateBuild, CorrectionLabelLastsTenSecondsAndTableIsPruned) {
    resetRecountFirstSeenForTesting();
    GameStateSnapshot snap;
    Seat s = seat(1, true, {"AS", "KS"}, 100);
    s.countCorrected = Seat::CountCorrection{5, 90, 1200};
    snap.seats = {s};
    EXPECT_EQ(buildRenderState(snap, at(1000)).seats[0].displayAction, "CORRECTED 1.2K");
    EXPECT_EQ(buildRenderState(snap, at(1009.9)).seats[0].displayAction, "CORRECTED 1.2K");
    EXPECT_EQ(buildRenderState(snap, at(1010)).seats[0].displayAction, "");

    resetRecountFirstSeenForTesting();
    for (int i = 0; i < 10; ++i) {
        snap.seats[0].countCorrected = Seat::CountCorrection{double(i), 0, 1};
        (void)buildRenderState(snap, at(0));
    }
    for (int i = 10; i < 64; ++i) {
        snap.seats[0].countCorrected = Seat::CountCorrection{double(i), 0, 1};
        (void)buildRenderState(snap, at(700));
    }
    EXPECT_EQ(recountFirstSeenCountForTesting(), 64u);
    snap.seats[0].countCorrected = Seat::CountCorrection{64, 0, 1};
    (void)buildRenderState(snap, at(700));
    EXPECT_EQ(recountFirstSeenCountForTesting(), 55u);
}

TEST(StatsStorage, ReleasedOnTheMainThread) {
    platform::dispatch::MainQueue::adoptCurrentThread();
    std::weak_ptr<const StatsStorage> watch;
    {
        RenderState s;
        s.storedStats.box = StatsStorage::make(StatsCardsPayload{});
        watch = s.storedStats.box;
        std::thread([moved = std::move(s)]() mutable { moved = RenderState{}; }).join();
    }
    // The payload is released only when the main queue runs.
    EXPECT_GE(platform::dispatch::MainQueue::drain(), 1);
    EXPECT_TRUE(watch.expired());
}
