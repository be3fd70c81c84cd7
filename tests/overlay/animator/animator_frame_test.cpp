// Drives the animator's frame step with sequences of render states on an
// injected clock, as the renderer would.
#include <gtest/gtest.h>

#include <limits>

#include "overlay/animator/animator_state.h"

namespace {

SeatInfo seat(std::int64_t id, std::vector<std::string> cards = {"As", "Kd"}, double stack = 1000) {
    SeatInfo s;
    s.seatId = id;
    s.name = "Player " + std::to_string(id);
    s.inHand = !cards.empty();
    s.cards = std::move(cards);
    s.stack = stack;
    s.handIsLive = true;
    return s;
}

RenderState table(std::string phase, int seats = 2) {
    RenderState s;
    s.handPhase = std::move(phase);
    for (int i = 1; i <= seats; ++i) s.seats.push_back(seat(i));
    s.smallBlind = 1;
    s.bigBlind = 2;
    return s;
}

struct Sounds {
    std::vector<std::string> stings;
    int transitions = 0;
};

AnimatorLinks recordingLinks(Sounds& sounds, std::int64_t* sweep = nullptr) {
    AnimatorLinks links;
    links.playSting = [&sounds](const std::string& name, double, float) { sounds.stings.push_back(name); };
    links.playHandTransition = [&sounds](auto, auto, float, auto) { ++sounds.transitions; };
    if (sweep) links.previewSweepCount = [sweep] { return *sweep; };
    return links;
}

}  // namespace

TEST(AnimatorFrame, FreshAnimatorAndFirstFrame) {
    Animator a;
    EXPECT_FALSE(a.handTransition);
    EXPECT_FALSE(a.potAnim);
    EXPECT_TRUE(a.seatAnims.empty());
    EXPECT_EQ(a.lastVisibleCount, -1);
    a.advanceFrame(table("preflop"), 100, 1920, 1080);
    EXPECT_FALSE(a.handTransition);  // the first frame never starts a transition
    EXPECT_TRUE(a.finalResults.observedAny);
}

TEST(AnimatorFrame, HandTransitionsStartAndExpire) {
    Sounds sounds;
    Animator a(recordingLinks(sounds));
    a.advanceFrame(table("waiting"), 10, 1920, 1080);
    a.advanceFrame(table("preflop"), 11, 1920, 1080);
    ASSERT_TRUE(a.handTransition);
    EXPECT_EQ(a.handTransition->direction, HandTransitionAnimation::Direction::toLive);
    EXPECT_FALSE(a.handTransition->stinger);
    EXPECT_TRUE(a.isHandTransitionRunning(11.5));
    EXPECT_EQ(sounds.transitions, 1);
    a.advanceFrame(table("preflop"), 11.89, 1920, 1080);
    EXPECT_TRUE(a.handTransition);
    a.advanceFrame(table("preflop"), 11.9, 1920, 1080);  // 0.9 s without a stinger
    EXPECT_FALSE(a.handTransition);

    // Portrait: a transition without a stinger and without sound.
    Sounds quiet;
    Animator p(recordingLinks(quiet));
    p.advanceFrame(table("waiting"), 10, 1080, 1920);
    p.advanceFrame(table("flop"), 10.5, 1080, 1920);
    ASSERT_TRUE(p.handTransition);
    EXPECT_FALSE(p.handTransition->stinger);
    EXPECT_EQ(quiet.transitions, 0);

    // Transitions switched off: nothing starts, but the liveness is recorded.
    Animator off;
    auto state = table("waiting");
    state.handTransitionEnabled = false;
    off.advanceFrame(state, 1, 1920, 1080);
    state.handPhase = "preflop";
    off.advanceFrame(state, 2, 1920, 1080);
    EXPECT_FALSE(off.handTransition);
    EXPECT_EQ(off.lastPhaseLive, true);
}

TEST(AnimatorFrame, HandTransitionMidAnimationToBreakHoldsSeatsAndHidesPot) {
    Animator a;
    auto live = table("river");
    live.pot = 500;
    live.board = {"As", "Kd", "7h", "2c", "3d"};
    a.advanceFrame(live, 1, 1920, 1080);
    a.seatRecord(1).lastVisible = true;
    a.seatRecord(1).lastSeatSnapshot = live.seats[0];
    a.seatRecord(1).payoutDeltaValue = 50;
    a.seatRecord(1).payoutDeltaStart = 1;
    // The hand goes to the break while the board's pop-ins still run.
    auto idle = table("waiting");
    a.advanceFrame(idle, 1.2, 1920, 1080);
    ASSERT_TRUE(a.handTransition);
    EXPECT_EQ(a.handTransition->direction, HandTransitionAnimation::Direction::toBreak);
    ASSERT_EQ(a.wipeHeldSeats.size(), 2u);  // both seats were on the rail
    EXPECT_FALSE(a.seatRecord(1).payoutDeltaValue);
    EXPECT_TRUE(a.forcePotHideUntilNextHand);
    // While the wipe to the break runs, the cleared board latches nothing.
    EXPECT_TRUE(a.latchedBoardForBulk.empty());
    EXPECT_TRUE(a.boardBulkFlips.empty());
    // A new hand mid-wipe: live again at once.
    a.advanceFrame(table("preflop"), 1.5, 1920, 1080);
    ASSERT_TRUE(a.handTransition);
    EXPECT_EQ(a.handTransition->direction, HandTransitionAnimation::Direction::toLive);
    EXPECT_TRUE(a.wipeHeldSeats.empty());
    EXPECT_FALSE(a.forcePotHideUntilNextHand);
}

TEST(AnimatorFrame, PotHoldCountUpAndForcedHide) {
    Animator a;
    auto s = table("flop");
    s.holdPotUntilHandEnds = true;
    s.pot = 300;
    a.advanceFrame(s, 1, 1920, 1080);
    ASSERT_TRUE(a.potAnim);
    EXPECT_DOUBLE_EQ(a.potAnim->value(1.6), 300);
    s.pot = 0;  // the live pot drops mid-hand: the last pot stays up
    a.advanceFrame(s, 2, 1920, 1080);
    EXPECT_EQ(a.lastPot, 300);
    EXPECT_TRUE(a.potBarShouldShow(s, 2) || a.lastPotBarVisible);
    s.handPhase = "waiting";
    a.advanceFrame(s, 3, 1920, 1080);
    EXPECT_EQ(a.potHoldValue, 0);
    EXPECT_EQ(a.lastPot, 0);

    // A pot that rises mid-count starts from the figure on screen.
    Animator b;
    auto t = table("flop");
    t.pot = 100;
    b.advanceFrame(t, 1, 1920, 1080);
    t.pot = 200;
    b.advanceFrame(t, 1.3, 1920, 1080);
    EXPECT_NEAR(b.potAnim->from, 75, 1e-9);
}

TEST(AnimatorFrame, WaitingKeepsForcedHideIdleClearsIt) {
    Animator a;
    auto s = table("river");
    s.pot = 100;
    s.seats[0].payoutDelta = 100;
    a.advanceFrame(s, 1, 1920, 1080);
    EXPECT_TRUE(a.lastPayoutActive);
    a.seatRecord(1).lastVisible = true;
    a.seatRecord(2).lastVisible = true;
    auto waiting = table("waiting");
    waiting.handTransitionEnabled = false;
    a.advanceFrame(waiting, 2, 1920, 1080);
    EXPECT_TRUE(a.forcePotHideUntilNextHand);
    ASSERT_TRUE(a.seatRecord(2).seatExit);
    EXPECT_DOUBLE_EQ(a.seatRecord(2).seatExit->delay, 0.2);  // one after another
    EXPECT_FALSE(a.lastPayoutActive);
    a.advanceFrame(waiting, 3, 1920, 1080);
    EXPECT_TRUE(a.forcePotHideUntilNextHand);
    auto idle = waiting;
    idle.handPhase = "idle";
    a.advanceFrame(idle, 4, 1920, 1080);
    EXPECT_FALSE(a.forcePotHideUntilNextHand);
}

TEST(AnimatorFrame, BoardPopsInAndFlipsOut) {
    Animator a;
    auto s = table("preflop");
    a.advanceFrame(s, 1, 1920, 1080);
    s.handPhase = "flop";
    s.board = {"As", "Kd", "7h", "", ""};
    a.advanceFrame(s, 5, 1920, 1080);  // after the toLive-free frame
    ASSERT_EQ(a.boardCardFlips.size(), 3u);
    EXPECT_DOUBLE_EQ(a.boardCardFlips[0].startTime, 5);
    EXPECT_DOUBLE_EQ(a.boardCardFlips[1].startTime, 5.12);
    EXPECT_DOUBLE_EQ(a.boardCardFlips[2].startTime, 5.24);
    s.board = {"As", "Kd", "7h", "2c", ""};
    a.advanceFrame(s, 6, 1920, 1080);
    EXPECT_DOUBLE_EQ(a.boardCardFlips[3].startTime, 6);  // the turn pops at once
    s.board.clear();
    s.handTransitionEnabled = false;
    a.advanceFrame(s, 7, 1920, 1080);
    EXPECT_TRUE(a.boardCardFlips.empty());
    ASSERT_EQ(a.boardBulkFlips.size(), 4u);
    EXPECT_EQ(a.boardBulkFlip(3)->second, "2c");
    EXPECT_FALSE(a.boardBulkFlip(4));
    EXPECT_DOUBLE_EQ(a.heldPotValue(false, 0), a.lastNonZeroPot);

    // In the sports look on a wide surface the board leaves without a flip.
    Animator sports;
    auto t = table("flop");
    t.sportsMode = true;
    t.board = {"As", "Kd", "7h"};
    sports.advanceFrame(t, 1, 1920, 1080);
    t.board.clear();
    sports.advanceFrame(t, 2, 1920, 1080);
    EXPECT_TRUE(sports.boardBulkFlips.empty());
}

TEST(AnimatorFrame, NoPopInDuringTransition) {
    Animator a;
    a.advanceFrame(table("waiting"), 1, 1920, 1080);
    auto s = table("flop");
    s.board = {"As", "Kd", "7h"};
    a.advanceFrame(s, 2, 1920, 1080);  // goes live and deals the flop at once
    ASSERT_TRUE(a.isHandTransitionRunning(2));
    EXPECT_TRUE(a.boardCardFlips.empty());
}

TEST(AnimatorFrame, CardCameraHideReversesFromReachedProgress) {
    Animator a;
    auto s = table("preflop");
    a.advanceFrame(s, 1, 1920, 1080);
    s.cardCamSeatsHidden = true;
    a.advanceFrame(s, 10, 1920, 1080);
    EXPECT_FLOAT_EQ(a.cardCamHideProgress(10.225), 0.5f);
    s.cardCamSeatsHidden = false;
    a.advanceFrame(s, 10.225, 1920, 1080);
    EXPECT_FLOAT_EQ(a.cardCamHideFrom, 0.5f);
    EXPECT_FLOAT_EQ(a.cardCamHideProgress(10.225), 0.5f);
    EXPECT_FLOAT_EQ(a.cardCamHideProgress(10.675), 0.0f);  // the full 0.45 s
    EXPECT_FALSE(a.cardCamHideSlide(11));
}

TEST(AnimatorFrame, RunItTwiceSoundOncePerRisingEdge) {
    Sounds sounds;
    Animator a(recordingLinks(sounds));
    auto s = table("flop");
    s.runItTwice = true;
    for (double t = 1; t < 4; t += 1) a.advanceFrame(s, t, 1920, 1080);
    EXPECT_EQ(std::count(sounds.stings.begin(), sounds.stings.end(), "RunItTwice"), 1);
    s.runItTwice = false;
    a.advanceFrame(s, 5, 1920, 1080);
    s.runItTwice = true;
    a.advanceFrame(s, 6, 1920, 1080);
    EXPECT_EQ(std::count(sounds.stings.begin(), sounds.stings.end(), "RunItTwice"), 2);
}

TEST(AnimatorFrame, PreviewSweepOnlyWhenIdle) {
    Sounds sounds;
    std::int64_t sweep = 0;
    Animator a(recordingLinks(sounds, &sweep));
    a.advanceFrame(table("preflop"), 1, 1920, 1080);
    sweep = 1;
    a.advanceFrame(table("preflop"), 2, 1920, 1080);
    ASSERT_TRUE(a.handTransition);
    EXPECT_TRUE(a.handTransition->demo);
    EXPECT_FALSE(a.isHandTransitionRunning(2.1));  // a preview never counts as running
    EXPECT_TRUE(a.handTransitionVisibility(500, 540, 1920, 1080, 2.3).visible);
}

TEST(AnimatorFrame, EndOfNightAndBookends) {
    Animator a;
    auto s = table("waiting", 0);
    s.endNight = EndNightPayload{};
    s.breakBookendActive = true;
    a.advanceFrame(s, 100, 1920, 1080);
    ASSERT_TRUE(a.endNightShownAt);
    EXPECT_DOUBLE_EQ(*a.endNightShownAt, 40);  // already up when the overlay started
    EXPECT_TRUE(a.finalResults.nightOver);
    EXPECT_FALSE(a.lastBreakBookendActive);  // held off under the curtain
    s.endNight.reset();
    a.advanceFrame(s, 101, 1920, 1080);
    EXPECT_FALSE(a.finalResults.resultsUp);
    EXPECT_TRUE(a.finalResults.nightOver);
    EXPECT_TRUE(a.finalResultsCard);
    EXPECT_FALSE(a.lastBreakBookendActive);  // the night is over
    s.handPhase = "preflop";
    a.advanceFrame(s, 102, 1920, 1080);
    EXPECT_FALSE(a.finalResults.nightOver);
    s.startingSoon = true;
    a.advanceFrame(s, 103, 1920, 1080);
    EXPECT_EQ(a.startingSoonShownAt, 103);
    EXPECT_FALSE(a.startingSoonHiddenAt);
}

TEST(AnimatorFrame, BadInputNeverBreaksTheStep) {
    Animator a;
    std::vector<RenderState> states;
    auto ten = table("preflop", 10);
    ten.seats[3] = seat(4, {}, 0);  // an empty seat
    ten.seats[5].cards = {"??", "Zz", ""};
    ten.board = {"Xx", "", "10h", "garbage"};
    ten.boards = {{"Xx"}, {}, {"", "", "", "", "", "", ""}};
    ten.pot = -50;
    ten.smallBlind = std::numeric_limits<double>::quiet_NaN();
    ten.bigBlind = 1e300;
    ten.seats[0].stack = -1e18;
    ten.seats[1].payoutDelta = std::numeric_limits<double>::infinity();
    ten.boardCardsInPlay = {{"10H"}, {}, {}, {}};
    ten.runItTwice = true;
    ten.ritSharedCount = 99;
    ten.gameMode = "ploDouble";
    ten.handPhase = "showdown";
    states.push_back(ten);
    auto empty = RenderState{};
    states.push_back(empty);
    auto huge = ten;
    huge.pot = 1e308;
    states.push_back(huge);
    double t = 1;
    for (int round = 0; round < 3; ++round)
        for (const auto& s : states) {
            a.advanceFrame(s, t, 1920, 1080);
            a.advanceFrame(s, t + 0.01, 1080, 1920);
            t += 0.5;
        }
    EXPECT_FALSE(a.potBarShouldShow(empty, t) && a.forcePotHideUntilNextHand);
    EXPECT_LE(a.boardGrey.size(), 10u);
}

TEST(AnimatorFrame, BoardGreyingInResultPhase) {
    Animator a;
    auto s = table("river");
    s.board = {"As", "Kd", "7h", "2c", "3d"};
    a.advanceFrame(s, 1, 1920, 1080);
    s.handPhase = "showdown";
    s.boardCardsInPlay = {{"AS", "KD", "7H"}};
    a.advanceFrame(s, 2, 1920, 1080);
    ASSERT_TRUE(a.boardGrey.count(3));
    EXPECT_FALSE(a.boardGrey.count(0));
    // Waits for the last pop-in to end before it greys.
    EXPECT_DOUBLE_EQ(a.boardGrey[3].start, std::max(2.0, a.boardCardFlips.rbegin()->second.startTime + 0.4));
    EXPECT_NEAR(a.boardGrey[3].value(a.boardGrey[3].start + 0.2), 0.75, 1e-6);
}
