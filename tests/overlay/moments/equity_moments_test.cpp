#include <gtest/gtest.h>

#include "overlay/moments/equity_moments.h"

namespace {
using Sound = EquityMoments::Sound;

EquityMoments::Seat player(long long id, double equity, bool called = false, bool chips = false) {
    return {id, "P" + std::to_string(id), std::nullopt, equity, chips, called};
}

EquityMoments::Input allIn(std::vector<EquityMoments::Seat> seats, std::vector<std::string> board,
                           std::int64_t hand = 1) {
    EquityMoments::Input in;
    in.live = true;
    in.eligible = true;
    in.seats = std::move(seats);
    in.board = std::move(board);
    in.handNumber = hand;
    return in;
}

const std::vector<std::string> kFlop{"2c", "7d", "Js"};
std::vector<std::string> plus(std::vector<std::string> b, std::string c) {
    b.push_back(std::move(c));
    return b;
}
bool cued(const EquityMoments& m, Sound s, double at) {
    for (const auto& c : m.cues)
        if (c.sound == s && std::abs(c.at - at) < 1e-9) return true;
    return false;
}
}  // namespace

TEST(EquityMoments, FaceOffLocksAndCues) {
    EquityMoments m;
    m.observe(allIn({player(1, 70), player(2, 30)}, kFlop), 10);
    ASSERT_TRUE(m.faceOff);
    EXPECT_DOUBLE_EQ(m.faceOff->start, 10.35);
    EXPECT_DOUBLE_EQ(m.faceOff->exitAt, 14.55);
    EXPECT_TRUE(cued(m, Sound::faceOffIn, 10.35));

    EquityMoments sports;
    sports.sports = true;
    sports.observe(allIn({player(1, 70), player(2, 30)}, kFlop), 10);
    EXPECT_TRUE(cued(sports, Sound::faceOffSportsIn, 10.35));

    EquityMoments off;  // chances 96.9: numbers not valid
    off.observe(allIn({player(1, 66.9), player(2, 30)}, kFlop), 10);
    EXPECT_FALSE(off.lockedAt);
    EXPECT_FALSE(off.faceOff);

    EquityMoments caller;  // the caller stands on the right
    caller.observe(allIn({player(1, 60, true), player(2, 40)}, kFlop), 1);
    EXPECT_EQ(caller.faceOff->right.seatId, 1);
    EquityMoments both;
    both.observe(allIn({player(1, 60, true), player(2, 40, true)}, kFlop), 1);
    EXPECT_EQ(both.faceOff->left.seatId, 1);
}

TEST(EquityMoments, SwingAfterPendingTurnAndTrimmedFaceOff) {
    EquityMoments m;
    m.observe(allIn({player(1, 65), player(2, 35)}, kFlop), 10);
    m.observe(allIn({player(1, 65), player(2, 35)}, kFlop), 11);
    // The turn comes with the flop's chances: it waits.
    auto turn = plus(kFlop, "Qh");
    m.observe(allIn({player(1, 65), player(2, 35)}, turn), 12);
    ASSERT_TRUE(m.pendingTurn);
    m.observe(allIn({player(1, 20), player(2, 80)}, turn), 13.2);
    ASSERT_TRUE(m.swing);
    EXPECT_EQ(m.swing->seat.seatId, 2);
    EXPECT_EQ(m.swing->delta, 45);
    EXPECT_EQ(m.swing->card, "Qh");
    // Entry 0.55 s after the turn or now, whichever is later; the face-off
    // (to 14.55) is trimmed to end 0.05 s before it, then the swing follows.
    EXPECT_DOUBLE_EQ(m.faceOff->exitAt, 13.15);
    EXPECT_DOUBLE_EQ(m.swing->start, 13.35);
    EXPECT_TRUE(cued(m, Sound::swingIn, 13.35));

    // Jump of 24 is no swing, 25 is.
    for (double after : {59.0, 60.0}) {
        EquityMoments s;
        auto seven = [&](double lead) {
            std::vector<EquityMoments::Seat> seats{player(1, lead), player(2, 100 - lead - 6)};
            for (int i = 3; i <= 8; ++i) seats.push_back(player(i, 1));
            return seats;
        };
        s.observe(allIn(seven(35), kFlop), 1);
        EXPECT_TRUE(s.lockedAt);
        EXPECT_FALSE(s.faceOff || s.ahead);  // seven players: locked without a moment
        s.observe(allIn(seven(after), turn), 2);
        EXPECT_EQ(s.swing.has_value(), after == 60.0);
    }
    // Turn chances that never come within 2 s: no swing.
    EquityMoments late;
    late.observe(allIn({player(1, 65), player(2, 35)}, kFlop), 1);
    late.observe(allIn({player(1, 65), player(2, 35)}, turn), 2);
    late.observe(allIn({player(1, 20), player(2, 80)}, turn), 4.1);
    EXPECT_FALSE(late.swing);
}

TEST(EquityMoments, NeedsCandidateEntryAndResult) {
    auto outs = OutsPayload{0, "river", {{2, {"Th", "9h"}, {"2s"}}}};
    struct Case {
        std::string river;
        EquityMoments::NeedsResult result;
    };
    for (const auto& c : {Case{"10h", EquityMoments::NeedsResult::hit}, Case{"2S", EquityMoments::NeedsResult::split},
                          Case{"Ac", EquityMoments::NeedsResult::brick}}) {
        EquityMoments m;
        m.observe(allIn({player(1, 60), player(2, 40)}, kFlop), 10);
        auto turnInput = allIn({player(1, 80), player(2, 20)}, plus(kFlop, "Qh"));
        turnInput.outs = outs;
        m.observe(turnInput, 20);  // long after the face-off
        ASSERT_TRUE(m.needsCandidate);
        m.observe(turnInput, 20.5);
        EXPECT_FALSE(m.needs);  // 0.85 s after the card at the earliest
        m.observe(turnInput, 20.85);
        ASSERT_TRUE(m.needs);
        EXPECT_DOUBLE_EQ(m.needs->start, 20.85);
        EXPECT_TRUE(cued(m, Sound::needsTick, 20.85 + 0.3 + 0.05));
        auto river = allIn({player(1, 80), player(2, 20)}, plus(plus(kFlop, "Qh"), c.river));
        m.observe(river, 25);
        ASSERT_TRUE(m.needs->result);
        EXPECT_EQ(*m.needs->result, c.result) << c.river;
        EXPECT_DOUBLE_EQ(*m.needs->exitAt, 25.1 + 2.6);
        EXPECT_EQ(cued(m, Sound::needsBrick, 25.1), c.result == EquityMoments::NeedsResult::brick);
        EXPECT_TRUE(m.needsDone);
    }
    // 17 outs, two outs seats or board 1: nothing prepared.
    std::vector<std::string> seventeen(17, "Ah");
    for (const auto& bad : {OutsPayload{0, "river", {{2, seventeen, {}}}},
                            OutsPayload{0, "river", {{1, {"Ah"}, {}}, {2, {"Kh"}, {}}}},
                            OutsPayload{1, "river", {{2, {"Ah"}, {}}}}}) {
        EquityMoments m;
        m.observe(allIn({player(1, 60), player(2, 40)}, kFlop), 10);
        auto in = allIn({player(1, 80), player(2, 20)}, plus(kFlop, "Qh"));
        in.outs = bad;
        m.observe(in, 20);
        EXPECT_FALSE(m.needsCandidate);
    }
    EXPECT_EQ(EquityMoments::outsRowColumn(7, 12), std::make_pair(3, 1));
    EXPECT_EQ(EquityMoments::outsRows(0), 1);
}

TEST(EquityMoments, AheadReRanksAndCrowns) {
    EquityMoments m;
    auto four = [](double a, double b, double c, double d) {
        return std::vector<EquityMoments::Seat>{player(1, a), player(2, b), player(3, c), player(4, d)};
    };
    m.observe(allIn(four(40, 30, 20, 10), kFlop), 10);
    ASSERT_TRUE(m.ahead);
    EXPECT_TRUE(cued(m, Sound::aheadIn, 10.35));
    m.cues.clear();
    auto turn = plus(kFlop, "5c");
    m.observe(allIn(four(20, 50, 20, 10), turn), 11);  // settles 0.45 s after the card
    EXPECT_TRUE(cued(m, Sound::aheadMove, 11.45));
    EXPECT_TRUE(cued(m, Sound::aheadLead, 12.0));
    EXPECT_EQ(m.ahead->order.front(), 2);
    m.cues.clear();
    m.observe(allIn(four(0, 100, 0, 0), plus(turn, "9d")), 12);
    EXPECT_EQ(m.ahead->winner, 2);
    EXPECT_DOUBLE_EQ(*m.ahead->winnerAt, 12.45 + 0.55);
    EXPECT_DOUBLE_EQ(*m.ahead->exitAt, 13.0 + 2.6);
    EXPECT_FALSE(cued(m, Sound::aheadLead, 13.0));  // a leader at 100 % gets the crown, not the lead sound
    EXPECT_TRUE(cued(m, Sound::aheadWin, 13.0));
}

TEST(EquityMoments, StandDownNotLiveAndNewHand) {
    EquityMoments m;
    m.observe(allIn({player(1, 70), player(2, 30)}, kFlop), 10);
    auto betting = allIn({player(1, 70), player(2, 30)}, kFlop);
    betting.actionPending = true;
    m.observe(betting, 11);
    EXPECT_TRUE(m.standDown);
    EXPECT_DOUBLE_EQ(m.faceOff->exitAt, 11);
    EXPECT_TRUE(m.faceOff->outCued);  // leaves without its leaving sound

    EquityMoments n;
    n.observe(allIn({player(1, 70), player(2, 30)}, kFlop), 10);
    auto off = allIn({player(1, 70), player(2, 30)}, kFlop);
    off.live = false;
    n.observe(off, 11);
    EXPECT_TRUE(n.lockedAt);  // the lock stays
    n.observe(allIn({player(1, 70), player(2, 30)}, kFlop, 2), 12);
    ASSERT_TRUE(n.lockedAt);  // the new hand forgets the old one and locks afresh
    EXPECT_DOUBLE_EQ(*n.lockedAt, 12);
    EXPECT_DOUBLE_EQ(n.faceOff->start, 12.35);
}

TEST(EquityMoments, DrawingQueries) {
    EquityMoments m;
    m.observe(allIn({player(1, 70), player(2, 30)}, kFlop), 10);
    EXPECT_TRUE(m.isActive(10));
    EXPECT_TRUE(m.isActive(14.94));
    EXPECT_FALSE(m.isActive(14.951));
    EXPECT_EQ(m.highlightAlpha(10.3), 0);
    EXPECT_NEAR(m.highlightAlpha(10.44), 0.5, 1e-4);
    EXPECT_FLOAT_EQ(m.highlightAlpha(12), 1);
    EXPECT_NEAR(m.highlightAlpha(14.835), 0.5, 1e-4);
    EXPECT_EQ(m.highlightAlpha(14.96), 0);
    EXPECT_EQ(EquityMoments::highlightAlpha(12, m), m.highlightAlpha(12));

    EXPECT_EQ(m.heartbeatPulse(false, 1), 0);
    m.heartbeatSince = 5;
    EXPECT_NEAR(m.heartbeatPulse(false, 5.01), 1, 1e-6);
    EXPECT_NEAR(m.heartbeatPulse(true, 5.14), 1, 1e-6);
    EXPECT_NEAR(m.heartbeatPulse(false, 6.25), 0.7, 1e-3);

    EquityMoments::Numbers n;
    n.previous = {{1, 40}};
    n.now = {{1, 60}};
    n.changedAt = 0;
    EXPECT_DOUBLE_EQ(n.displayedEquity(1, 0.275), 50);
    EXPECT_DOUBLE_EQ(n.displayedEquity(1, 0.1375), 41.25);
    EXPECT_DOUBLE_EQ(n.displayedEquity(9, 0.2), 0);
}
