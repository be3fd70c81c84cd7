#pragma once
// The equity moments of an all-in hand: the face-off of two players, who is
// ahead among three to six, the swing of the favourite on the turn, and what
// the trailing player needs on the river. Every frame the model gets a digest
// of the render state and the frame time; it decides which moment is on air,
// when each enters and leaves, which chances it shows and which sounds are due.
// It draws nothing. Used only by the renderer's frame pass, one frame at a time.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "overlay/moments/moment_payloads.h"

struct EquityMoments {
    struct Seat {
        long long seatId = 0;
        std::string name;
        std::optional<std::string> avatarUrl;
        double equity = 0;  // percent, as received
        bool hasChips = false;
        bool called = false;
        friend bool operator==(const Seat&, const Seat&) = default;
    };
    // Winning chances per seat id, and when they last changed.
    struct Numbers {
        std::map<long long, double> now, previous;
        std::optional<double> changedAt;

        // The chance to print for a seat at time t: eased (cubic in-out) from
        // previous to now over 0.55 s after changedAt. Missing from now reads
        // 0; missing from previous takes its now value.
        double displayedEquity(long long seatId, double t) const;
        double value(long long seatId, double t) const { return displayedEquity(seatId, t); }
        friend bool operator==(const Numbers&, const Numbers&) = default;
    };
    struct FaceOff {
        Seat left, right;
        Numbers numbers;
        double start = 0;
        double exitAt = 0;
        bool outCued = false;
    };
    struct Swing {
        double start = 0;
        double exitAt = 0;
        Seat seat;  // the new leader
        std::int64_t delta = 0;
        std::string card;
        double nowEquity = 0;
    };
    enum class NeedsResult { hit, split, brick };
    struct Needs {
        Seat seat;
        std::vector<std::string> cards;
        std::vector<std::string> chop;
        double equity = 0;
        double start = 0;  // 0 while only a candidate
        std::optional<std::string> river;
        std::optional<NeedsResult> result;
        std::optional<double> resolvedAt;
        std::optional<double> exitAt;
    };
    struct Ahead {
        double start = 0;
        std::vector<Seat> seats;
        Numbers numbers;
        std::vector<long long> order, previousOrder;
        std::optional<long long> winner;
        std::optional<double> winnerAt;
        std::optional<double> exitAt;
    };
    enum class Sound {
        faceOffIn, faceOffSportsIn, momentOut, momentOutSports, needsSportsIn, swingIn, swingSportsIn,
        swingSportsLock, needsTick, needsBrick, aheadIn, aheadSportsIn, aheadMove, aheadLead, aheadWin
    };
    struct Cue {
        Sound sound = Sound::faceOffIn;
        double at = 0;
        friend bool operator==(const Cue&, const Cue&) = default;
    };
    struct PendingTurn {
        std::string card;
        std::map<long long, double> before;
        double at = 0;
    };
    // The digest of one frame's render state that the moments advance on.
    struct Input {
        bool live = false;
        bool eligible = false;
        std::vector<Seat> seats;
        bool anyUnread = false;
        bool actionPending = false;
        std::vector<std::string> board;
        std::int64_t handNumber = 0;
        std::optional<OutsPayload> outs;
    };

    std::optional<FaceOff> faceOff;
    std::optional<Swing> swing;
    std::optional<Needs> needs;
    std::optional<Ahead> ahead;
    std::int64_t hand = std::numeric_limits<std::int64_t>::min();
    std::optional<double> lockedAt;
    bool standDown = false;
    std::vector<std::string> lastBoard;
    std::map<long long, double> lastEquity;
    std::optional<double> lastCardAt;
    std::optional<PendingTurn> pendingTurn;
    std::optional<Needs> needsCandidate;
    bool needsDone = false;
    bool sports = false;
    std::vector<Cue> cues;
    std::optional<double> heartbeatSince;

    // The per-frame step.
    void observe(const Input& input, double now);
    // The part of the step that only needs time.
    void advance(double now);
    // Ends every moment at now and drops what is prepared.
    void exitAll(double now);
    void resetForHand();

    // Drawing queries.
    bool isActive(double now) const;
    float highlightAlpha(double now) const;
    static float highlightAlpha(double now, const EquityMoments& moments) { return moments.highlightAlpha(now); }
    float heartbeatPulse(bool second, double now) const;

    // The rows of n outs in the needs card, and the (row, column) of out i.
    static int outsRows(int n);
    static std::pair<int, int> outsRowColumn(int i, int n);

private:
    void startFaceOff(const Input& input, const std::map<long long, double>& equities, double now);
    void startAhead(const Input& input, const std::map<long long, double>& equities, double now);
    void cardArrived(const Input& input, std::size_t oldCount, const std::map<long long, double>& equities,
                     bool valid, double now);
    void buildSwing(const Input& input, const std::string& card, const std::map<long long, double>& before,
                    double at, double now);
    void advanceAhead(const std::map<long long, double>& equities, double settle);
    void cue(Sound plain, Sound sportsForm, double at);
};

// The "EquityMomentsEnabled" user default, read once per process: true when
// absent or not a boolean, and always true in a self-test run.
bool equityMomentsEnabled();
