// The render-state buffer's split of a state into its structure (held for a
// short window before going on air) and its live fields (passed at once).
#include <sstream>

#include "core/model/render_state.h"

namespace {

bool sameSeatShape(const SeatInfo& a, const SeatInfo& b) {
    return a.seatId == b.seatId && a.inHand == b.inHand && a.isAllIn == b.isAllIn && a.lastAction == b.lastAction &&
           a.displayAction == b.displayAction && a.cards == b.cards;
}

bool samePayload(const StoredStats& a, const StoredStats& b) { return a == b; }

std::string optionalText(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : "nil"; }
std::string flag(bool v) { return v ? "true" : "false"; }

std::string listText(const std::vector<std::string>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + list[i];
    return out + "]";
}
std::string listText(const std::vector<std::int64_t>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + std::to_string(list[i]);
    return out + "]";
}

}  // namespace

bool RenderState::sameShape(const RenderState& o) const {
    if (!(dealerSeat == o.dealerSeat && handPhase == o.handPhase && gameMode == o.gameMode && showVpip == o.showVpip &&
          cardCamSeatsHidden == o.cardCamSeatsHidden && breakHighlightsActive == o.breakHighlightsActive &&
          breakBookendActive == o.breakBookendActive && endNight.has_value() == o.endNight.has_value() &&
          startingSoon == o.startingSoon && startingSoonCountdownTo == o.startingSoonCountdownTo && outs == o.outs &&
          ritCall == o.ritCall && sideGames == o.sideGames && activeStatsCards == o.activeStatsCards &&
          autoStatsCards == o.autoStatsCards && lockedStatsCards == o.lockedStatsCards &&
          samePayload(storedStats, o.storedStats) && statsLayout == o.statsLayout &&
          goldEquitySeats == o.goldEquitySeats && secondEquitySeat == o.secondEquitySeat &&
          goldEquitySeatBoards == o.goldEquitySeatBoards && secondEquitySeatBoards == o.secondEquitySeatBoards &&
          board == o.board && boards == o.boards && seats.size() == o.seats.size())) {
        return false;
    }
    for (std::size_t i = 0; i < seats.size(); ++i) {
        if (!sameSeatShape(seats[i], o.seats[i])) return false;
    }
    return true;
}

RenderState RenderState::mergingLiveFields(const RenderState& newer) const {
    RenderState out = *this;
    out.mergeLiveFieldsFrom(newer);
    return out;
}

void RenderState::mergeLiveFieldsFrom(const RenderState& n) {
    RenderState& out = *this;
    out.pot = n.pot;
    out.smallBlind = n.smallBlind;
    out.bigBlind = n.bigBlind;
    out.ante = n.ante;
    out.bombPotAmount = n.bombPotAmount;
    out.currency = n.currency;
    out.currentBet = n.currentBet;
    out.vpipData = n.vpipData;
    out.boardCardsInPlay = n.boardCardsInPlay;
    out.handNumber = n.handNumber;
    out.adBreak = n.adBreak;
    out.channelLogoEnabled = n.channelLogoEnabled;
    out.channelLogoCenterX = n.channelLogoCenterX;
    out.channelLogoCenterY = n.channelLogoCenterY;
    out.channelLogoScale = n.channelLogoScale;
    out.channelLogoVertCenterX = n.channelLogoVertCenterX;
    out.channelLogoVertCenterY = n.channelLogoVertCenterY;
    out.channelLogoVertScale = n.channelLogoVertScale;
    out.handTransitionEnabled = n.handTransitionEnabled;
    out.holdPotUntilHandEnds = n.holdPotUntilHandEnds;
    out.handTransitionVolume = n.handTransitionVolume;
    out.brandAccent = n.brandAccent;
    out.sportsMode = n.sportsMode;
    out.skin = n.skin;
    out.brandPlacements = n.brandPlacements;
    out.hideFCWordmark = n.hideFCWordmark;
    // Neither structural nor listed as live, these would otherwise wait for the
    // next structural change: they travel with the live fields.
    out.statsCardsAllowed = n.statsCardsAllowed;
    out.breakChipCountsOnly = n.breakChipCountsOnly;
    if (endNight.has_value() == n.endNight.has_value()) out.endNight = n.endNight;
    out.tournamentEnabled = n.tournamentEnabled;
    out.tournamentName = n.tournamentName;
    out.tournamentTitleEnabled = n.tournamentTitleEnabled;
    out.tournamentKind = n.tournamentKind;
    out.tournamentFormat = n.tournamentFormat;
    out.tournamentBounty = n.tournamentBounty;
    out.tournamentBuyIn = n.tournamentBuyIn;
    out.tournamentTitleStyle = n.tournamentTitleStyle;
    out.tournamentCompleted = n.tournamentCompleted;
    out.tournamentStructureExhausted = n.tournamentStructureExhausted;
    out.tournamentLevel = n.tournamentLevel;
    out.tournamentSmallBlind = n.tournamentSmallBlind;
    out.tournamentBigBlind = n.tournamentBigBlind;
    out.tournamentAnte = n.tournamentAnte;
    out.tournamentIsBreak = n.tournamentIsBreak;
    out.tournamentLevelEndsAt = n.tournamentLevelEndsAt;
    out.tournamentPaused = n.tournamentPaused;
    out.tournamentRemainingAtPause = n.tournamentRemainingAtPause;
    out.tournamentPlayersRemaining = n.tournamentPlayersRemaining;
    out.tournamentPlayersStart = n.tournamentPlayersStart;
    out.tournamentAverageStack = n.tournamentAverageStack;
    out.tournamentNextSmallBlind = n.tournamentNextSmallBlind;
    out.tournamentNextBigBlind = n.tournamentNextBigBlind;
    out.tournamentNextIsBreak = n.tournamentNextIsBreak;
    out.tournamentHasNext = n.tournamentHasNext;
    out.tournamentPrizePool = n.tournamentPrizePool;
    out.tournamentPlaces = n.tournamentPlaces;
    out.tournamentCashOuts = n.tournamentCashOuts;
    out.tournamentBubbleBurst = n.tournamentBubbleBurst;
    out.publishedAt = n.publishedAt;
    for (auto& seat : out.seats) {
        for (const auto& newer : n.seats) {
            if (newer.seatId != seat.seatId) continue;
            seat.name = newer.name;
            seat.stack = newer.stack;
            seat.betThisRound = newer.betThisRound;
            seat.winPercentage = newer.winPercentage;
            seat.winPercentageBoards = newer.winPercentageBoards;
            seat.payoutDelta = newer.payoutDelta;
            seat.avatarUrl = newer.avatarUrl;
            break;
        }
    }
}

std::string RenderState::shapeDifference(const RenderState& o) const {
    auto pair = [](const std::string& a, const std::string& b) { return " " + a + "->" + b; };
    if (dealerSeat != o.dealerSeat) return "dealerSeat" + pair(optionalText(dealerSeat), optionalText(o.dealerSeat));
    if (handPhase != o.handPhase) return "handPhase" + pair(handPhase, o.handPhase);
    if (gameMode != o.gameMode) return "gameMode";
    if (showVpip != o.showVpip) return "showVpip";
    if (cardCamSeatsHidden != o.cardCamSeatsHidden)
        return "cardCamSeatsHidden" + pair(flag(cardCamSeatsHidden), flag(o.cardCamSeatsHidden));
    if (breakHighlightsActive != o.breakHighlightsActive)
        return "breakHighlightsActive" + pair(flag(breakHighlightsActive), flag(o.breakHighlightsActive));
    if (breakBookendActive != o.breakBookendActive)
        return "breakBookendActive" + pair(flag(breakBookendActive), flag(o.breakBookendActive));
    if (endNight.has_value() != o.endNight.has_value())
        return "endNight" + pair(flag(endNight.has_value()), flag(o.endNight.has_value()));
    if (startingSoon != o.startingSoon) return "startingSoon" + pair(flag(startingSoon), flag(o.startingSoon));
    if (startingSoonCountdownTo != o.startingSoonCountdownTo) return "startingSoonCountdownTo";
    if (outs != o.outs) return "outs";
    if (sideGames != o.sideGames) return "sideGames";
    if (activeStatsCards != o.activeStatsCards)
        return "activeStatsCards" + pair(listText(activeStatsCards), listText(o.activeStatsCards));
    if (autoStatsCards != o.autoStatsCards) return "autoStatsCards";
    if (lockedStatsCards != o.lockedStatsCards) return "lockedStatsCards";
    if (!samePayload(storedStats, o.storedStats)) return "statsCards(payload)";
    if (statsLayout != o.statsLayout) return "statsLayout";
    if (goldEquitySeats != o.goldEquitySeats)
        return "goldEquitySeats" + pair(listText(goldEquitySeats), listText(o.goldEquitySeats));
    if (secondEquitySeat != o.secondEquitySeat) return "secondEquitySeat";
    if (board != o.board) return "board(" + std::to_string(board.size()) + "->" + std::to_string(o.board.size()) + ")";
    if (boards != o.boards) return "boardsCount";
    if (seats.size() != o.seats.size())
        return "seatCount" + pair(std::to_string(seats.size()), std::to_string(o.seats.size()));
    for (std::size_t i = 0; i < seats.size(); ++i) {
        const SeatInfo& a = seats[i];
        const SeatInfo& b = o.seats[i];
        if (a.seatId != b.seatId) return "seatOrder@" + std::to_string(i);
        const std::string seat = "seat" + std::to_string(a.seatId);
        if (a.inHand != b.inHand) return seat + ".inHand" + pair(flag(a.inHand), flag(b.inHand));
        if (a.isAllIn != b.isAllIn) return seat + ".isAllIn";
        if (a.cards != b.cards) return seat + ".cards";
        if (a.displayAction != b.displayAction) return seat + ".displayAction" + pair(a.displayAction, b.displayAction);
        if (a.lastAction != b.lastAction) return seat + ".lastAction" + pair(a.lastAction, b.lastAction);
    }
    return "(identity differs, no single field matched)";
}
