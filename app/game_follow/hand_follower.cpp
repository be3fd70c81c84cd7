#include "app/game_follow/hand_follower.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {
namespace {

bool isLivePhase(const std::string& phase) {
    return phase == "gather_cards" || phase == "active" || phase == "showdown";
}

std::set<std::int64_t> seatsInHand(const TableView& view) {
    std::set<std::int64_t> seats;
    for (const auto& seat : view.seats)
        if (seat.inHand) seats.insert(seat.seatId);
    return seats;
}

std::string seatList(const std::set<std::int64_t>& seats) {
    std::string text;
    for (auto seat : seats) text += (text.empty() ? "" : ", ") + std::to_string(seat);
    return text;
}

std::size_t mostCards(const std::vector<std::vector<std::string>>& boards) {
    std::size_t most = 0;
    for (const auto& board : boards) most = std::max(most, board.size());
    return most;
}

const char* streetFor(std::size_t cards) {
    switch (cards) {
        case 3: return "flop";
        case 4: return "turn";
        case 5: return "river";
        default: return nullptr;  // cards still being laid out
    }
}

std::string boardsText(const std::vector<std::vector<std::string>>& boards) {
    std::string text;
    for (const auto& board : boards) {
        if (board.empty()) continue;
        if (!text.empty()) text += " | ";
        for (std::size_t i = 0; i < board.size(); ++i) text += (i ? " " : "") + board[i];
    }
    return text;
}

std::string amountText(const std::string& currency, double amount) {
    char text[64];
    if (amount == std::floor(amount) && std::fabs(amount) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", amount);
    else
        std::snprintf(text, sizeof text, "%.2f", amount);
    return currency + text;
}

std::string seatName(const TableView& view, std::int64_t seatId) {
    for (const auto& seat : view.seats)
        if (seat.seatId == seatId && !seat.name.empty()) return seat.name + " (seat " + std::to_string(seatId) + ")";
    return "seat " + std::to_string(seatId);
}

}  // namespace

std::string HandFollower::label(const Hand& hand) const { return "Hand #" + std::to_string(hand.number); }

std::vector<std::string> HandFollower::observe(const TableView& view) {
    std::vector<std::string> lines;
    const bool live = isLivePhase(view.handPhase);
    // A new hand number while one is open: the old one ended unseen.
    if (hand_ && live && view.handNumber != hand_->number) endHand(lines);
    if (hand_ && !live) {
        followHand(view, lines);  // its payout may arrive with the phase change
        endHand(lines);
    }
    if (!live) return lines;
    if (!hand_) startHand(view, lines);
    followHand(view, lines);
    return lines;
}

void HandFollower::startHand(const TableView& view, std::vector<std::string>& lines) {
    Hand hand;
    hand.number = view.handNumber;
    hand.gameMode = view.gameMode.empty() ? "unknown game" : view.gameMode;
    hand.boardCount = std::max<std::size_t>(1, view.boards.size());
    hand.dealtIn = seatsInHand(view);
    hand.stillIn = hand.dealtIn;
    // A board already out means the feed joined this hand late: say so once
    // and do not announce its earlier streets as news.
    hand.boardCards = mostCards(view.boards);
    const bool joinedLate = view.handPhase != "gather_cards" && hand.boardCards > 0;
    std::string line = label(hand) + (joinedLate ? " (joined in progress)" : " started") + ": " + hand.gameMode;
    if (hand.boardCount > 1) line += " (" + std::to_string(hand.boardCount) + " boards)";
    line += ", " + std::to_string(hand.dealtIn.size()) + " seats in hand";
    if (!hand.dealtIn.empty()) line += " (" + seatList(hand.dealtIn) + ")";
    lines.push_back(std::move(line));
    hand_ = std::move(hand);
}

void HandFollower::followHand(const TableView& view, std::vector<std::string>& lines) {
    Hand& hand = *hand_;
    if (isLivePhase(view.handPhase)) {
        hand.stillIn = seatsInHand(view);
        // A player can join the hand after its first view (cards read late).
        hand.dealtIn.insert(hand.stillIn.begin(), hand.stillIn.end());
        const std::size_t cards = mostCards(view.boards);
        if (cards > hand.boardCards) {
            if (const char* street = streetFor(cards))
                lines.push_back(label(hand) + " " + street + ": " + boardsText(view.boards));
            hand.boardCards = cards;
        }
        if (view.handPhase == "showdown") hand.wentToShowdown = true;
    }
    if (view.payoutApplied && !hand.resultLogged && !view.payoutDeltas.empty()) {
        std::string winners;
        for (const auto& [seat, delta] : view.payoutDeltas) {
            if (delta <= 0) continue;
            winners += (winners.empty() ? "" : ", ") + seatName(view, seat) + " +" + amountText(view.currency, delta);
        }
        if (!winners.empty()) {
            lines.push_back(label(hand) + (hand.wentToShowdown ? " showdown won by " : " won uncontested by ") +
                            winners);
            hand.resultLogged = true;
        }
    }
}

void HandFollower::endHand(std::vector<std::string>& lines) {
    const Hand& hand = *hand_;
    std::string line = label(hand) + " ended: " + hand.gameMode + ", " + std::to_string(hand.dealtIn.size()) +
                       " seats dealt in, " + std::to_string(hand.stillIn.size()) + " to the end";
    if (!hand.resultLogged) line += " (no result seen)";
    lines.push_back(std::move(line));
    hand_.reset();
}

}  // namespace app
