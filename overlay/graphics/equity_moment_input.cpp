#include "overlay/graphics/equity_moment_input.h"

#include <algorithm>
#include <cmath>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"

namespace {

bool startsWithUpper(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (char(c >= 'a' && c <= 'z' ? c - 32 : c) != prefix[i]) return false;
    }
    return true;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

long long positionIn(const std::vector<long long>& order, long long seatId) {
    const auto at = std::find(order.begin(), order.end(), seatId);
    return at == order.end() ? 0 : at - order.begin();
}

}  // namespace

EquityMoments::Input equityMomentsInput(const RenderState& state) {
    EquityMoments::Input input;
    size_t inHand = 0;
    for (const auto& seat : state.seats) {
        if (!seat.inHand) continue;
        ++inHand;
        if (seat.cards.empty()) continue;
        input.seats.push_back({seat.seatId, seat.name, seat.avatarUrl, seat.winPercentage, !seat.isAllIn,
                               startsWithUpper(seat.displayAction, "CALL")});
    }
    input.anyUnread = input.seats.size() < inHand;
    input.actionPending = state.actionOnSeat.has_value();
    for (const auto& card : state.board)
        if (!card.empty()) input.board.push_back(card);
    input.handNumber = state.handNumber;
    input.outs = state.outs;

    // Once the hand has been paid, moments may still run over a complete board.
    const bool paid = std::any_of(state.seats.begin(), state.seats.end(),
                                  [](const SeatInfo& s) { return s.payoutDelta.has_value(); });
    input.live = state.handPhase != "waiting" && state.handPhase != "idle" && (!paid || input.board.size() >= 5);

    bool eligible = !state.runItTwice && state.gameMode.find("big_o") == std::string::npos &&
                    !endsWith(state.gameMode, "_hilo");
    if (eligible && state.boards.size() > 1) {
        const GameMode mode = state.mode();
        eligible = !mode.isDoubleBoard() && !mode.isOmaha();
    }
    input.eligible = eligible;
    return input;
}

bool hasMoreThanTwoLiveHands(const RenderState& state) {
    return std::count_if(state.seats.begin(), state.seats.end(),
                         [](const SeatInfo& s) { return s.inHand && !s.cards.empty(); }) > 2;
}

bool seatEquitySuppressed(const RenderState& state, const Animator& animator, double now, bool momentsEnabled) {
    if (!momentsEnabled) return false;
    const EquityMoments& m = animator.equityMoments;
    if (m.needs && now >= m.needs->start && (!m.needs->exitAt || now < *m.needs->exitAt + 0.4)) return true;
    // A swing speaks for the seats only in a pot of two.
    if (m.swing && now >= m.swing->start && now < m.swing->exitAt + 0.38) return !hasMoreThanTwoLiveHands(state);
    return false;
}

bool seatEquitySuppressed(const RenderState& state, const Animator& animator, double now) {
    return seatEquitySuppressed(state, animator, now, equityMomentsEnabled());
}

std::vector<long long> seatIds(const std::vector<EquityMoments::Seat>& seats) {
    std::vector<long long> ids;
    ids.reserve(seats.size());
    for (const auto& seat : seats) ids.push_back(seat.seatId);
    return ids;
}

bool orderByAnimatedEquity(const EquityRankEntry& a, const EquityRankEntry& b, const EquityMoments::Numbers& numbers,
                           const std::vector<long long>& previousOrder, double now) {
    if (std::fabs(numbers.value(a.seatId, now) - numbers.value(b.seatId, now)) > 0.5) return a.key < b.key;
    return positionIn(previousOrder, a.seatId) < positionIn(previousOrder, b.seatId);
}

bool orderByMovement(long long a, long long b, const std::vector<long long>& currentOrder,
                     const std::vector<long long>& secondOrder) {
    return positionIn(currentOrder, a) - positionIn(secondOrder, a) <
           positionIn(currentOrder, b) - positionIn(secondOrder, b);
}

bool orderByMovementBetweenOrders(long long a, long long b, const EquityOrders& orders) {
    return orderByMovement(a, b, orders.current, orders.previous);
}
