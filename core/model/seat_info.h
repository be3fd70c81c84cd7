#pragma once
// One seat as the overlay draws it for one frame.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct SeatInfo {
    std::int64_t seatId = 0;
    std::string name;
    double stack = 0;
    bool inHand = false;
    std::vector<std::string> cards;               // in aired order
    std::set<std::string> duplicateHoleCards;     // upper-cased codes another in-hand seat also shows
    std::optional<std::set<std::string>> cardsInPlay;
    double betThisRound = 0;
    double winPercentage = 0;
    std::optional<std::vector<double>> winPercentageBoards;
    std::string lastAction;
    std::string position;
    std::string displayAction;
    std::optional<double> recountAt;
    std::optional<double> recountTo;
    bool isAllIn = false;
    std::optional<double> payoutDelta;
    std::optional<std::string> avatarUrl;
    bool handIsLive = false;
    bool showsWithoutCamera = true;
    bool hasNoCamera = false;
    bool actedEarlierThisHand = false;

    // The last action is neither empty, a posted blind nor a straddle.
    bool actedVoluntarily() const;
    // In the hand, no cards known, a live hand, and the camera rule allows backs.
    bool showsCardBacks() const;
    bool isShownInHand() const;

    friend bool operator==(const SeatInfo&, const SeatInfo&) = default;
};
