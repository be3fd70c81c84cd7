#pragma once
// Follows the live table hand by hand for the session log. Fed successive
// views of the published table, it says what changed in a way an operator
// reading the log after the show can follow: a hand starting, its board
// being dealt, who won it, and its end. Only real changes give a line, so a
// stream of snapshots that only move chips or the action writes nothing.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace app {

// The part of the published table the follower reads.
struct TableView {
    struct SeatView {
        std::int64_t seatId = 0;
        std::string name;
        bool inHand = false;
    };
    std::int64_t handNumber = 0;
    std::string handPhase;  // "waiting", "gather_cards", "active", "showdown"
    std::string gameMode;   // "holdem", "plo", ...
    std::vector<SeatView> seats;
    std::vector<std::vector<std::string>> boards;
    bool payoutApplied = false;
    std::map<std::int64_t, double> payoutDeltas;  // by seat number
    std::string currency = "$";
};

class HandFollower {
public:
    // The lines this view adds to the story so far (often none).
    std::vector<std::string> observe(const TableView& view);

private:
    struct Hand {
        std::int64_t number = 0;
        std::string gameMode;
        std::size_t boardCount = 1;
        std::set<std::int64_t> dealtIn;
        std::set<std::int64_t> stillIn;  // at the latest view of the hand
        std::size_t boardCards = 0;      // the most cards seen on one board
        bool wentToShowdown = false;
        bool resultLogged = false;
    };
    std::string label(const Hand& hand) const;
    void startHand(const TableView& view, std::vector<std::string>& lines);
    void followHand(const TableView& view, std::vector<std::string>& lines);
    void endHand(std::vector<std::string>& lines);

    std::optional<Hand> hand_;
};

}  // namespace app
