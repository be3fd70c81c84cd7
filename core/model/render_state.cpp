#include "core/model/render_state.h"

#include <algorithm>
#include <cctype>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_queue.h"

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// SeatInfo

bool SeatInfo::actedVoluntarily() const {
    const std::string action = upper(lastAction);
    return !action.empty() && !action.starts_with("POST BLIND") && !action.starts_with("POST ") && action != "POST" &&
           !action.starts_with("STRADDLE");
}

bool SeatInfo::showsCardBacks() const {
    if (!inHand || !cards.empty() || !handIsLive) return false;
    if (hasNoCamera) return showsWithoutCamera;
    return actedVoluntarily() || actedEarlierThisHand;
}

bool SeatInfo::isShownInHand() const {
    if (!inHand) return false;
    if (!cards.empty()) return true;
    if (!handIsLive) return false;
    if (hasNoCamera) return showsWithoutCamera;
    return actedVoluntarily() || actedEarlierThisHand;
}

// StatsStorage

std::shared_ptr<const StatsStorage> StatsStorage::make(StatsCardsPayload payload) {
    auto owned = std::make_unique<const StatsStorage>(std::move(payload));
    return std::shared_ptr<const StatsStorage>(owned.release(), [](const StatsStorage* box) {
        std::unique_ptr<const StatsStorage> release(box);
        if (platform::dispatch::isMainThread()) return;
        platform::dispatch::DispatchQueue::main().async([release = std::move(release)]() mutable { release.reset(); });
    });
}

// RenderState

const RenderState& RenderState::empty() {
    static const RenderState state;
    return state;
}

bool RenderState::drawsTwoBoards() const {
    if (boards.size() < 2) return false;
    const GameMode m = mode();
    return m.isDoubleBoard() || m.isOmaha() || runItTwice;
}

std::int64_t RenderState::ritSharedCardCount() const {
    if (!runItTwice || boards.size() < 2) return 0;
    return std::clamp<std::int64_t>(ritSharedCount, 0, 5);
}

bool RenderState::secondRunHasOwnCards() const {
    if (!runItTwice || boards.size() < 2) return false;
    auto codes = std::count_if(boards[1].begin(), boards[1].end(), [](const std::string& c) { return !c.empty(); });
    return codes > ritSharedCardCount();
}

bool RenderState::sameFrame(const RenderState& o) const {
    // Ignored: currency, handNumber, breakChipCountsOnly, handTransitionEnabled,
    // holdPotUntilHandEnds, handTransitionVolume, brandAccent, tournamentName,
    // tournamentTitleEnabled, tournamentKind, tournamentFormat, tournamentBounty,
    // tournamentBuyIn, tournamentTitleStyle, tournamentPrizePool, tournamentPlaces,
    // publishedAt.
    return pot == o.pot && smallBlind == o.smallBlind && bigBlind == o.bigBlind && ante == o.ante &&
           bombPotAmount == o.bombPotAmount && board == o.board && boards == o.boards && seats == o.seats &&
           gameMode == o.gameMode && runItTwice == o.runItTwice && ritSharedCount == o.ritSharedCount &&
           ritCall == o.ritCall && handPhase == o.handPhase && boardCardsInPlay == o.boardCardsInPlay &&
           actionOnSeat == o.actionOnSeat && currentBet == o.currentBet && dealerSeat == o.dealerSeat &&
           goldEquitySeats == o.goldEquitySeats && goldEquitySeatBoards == o.goldEquitySeatBoards &&
           secondEquitySeatBoards == o.secondEquitySeatBoards && secondEquitySeat == o.secondEquitySeat &&
           showVpip == o.showVpip && vpipData == o.vpipData && autoStatsCards == o.autoStatsCards &&
           lockedStatsCards == o.lockedStatsCards && activeStatsCards == o.activeStatsCards &&
           storedStats == o.storedStats && statsLayout == o.statsLayout && statsCardsAllowed == o.statsCardsAllowed &&
           endNight == o.endNight && outs == o.outs && sideGames == o.sideGames && startingSoon == o.startingSoon &&
           startingSoonCountdownTo == o.startingSoonCountdownTo && adBreak == o.adBreak &&
           cardCamSeatsHidden == o.cardCamSeatsHidden && breakHighlightsActive == o.breakHighlightsActive &&
           breakBookendActive == o.breakBookendActive && channelLogoEnabled == o.channelLogoEnabled &&
           channelLogoCenterX == o.channelLogoCenterX && channelLogoCenterY == o.channelLogoCenterY &&
           channelLogoScale == o.channelLogoScale && channelLogoVertCenterX == o.channelLogoVertCenterX &&
           channelLogoVertCenterY == o.channelLogoVertCenterY && channelLogoVertScale == o.channelLogoVertScale &&
           sportsMode == o.sportsMode && skin == o.skin && brandPlacements == o.brandPlacements &&
           hideFCWordmark == o.hideFCWordmark && tournamentEnabled == o.tournamentEnabled &&
           tournamentCompleted == o.tournamentCompleted &&
           tournamentStructureExhausted == o.tournamentStructureExhausted && tournamentLevel == o.tournamentLevel &&
           tournamentSmallBlind == o.tournamentSmallBlind && tournamentBigBlind == o.tournamentBigBlind &&
           tournamentAnte == o.tournamentAnte && tournamentIsBreak == o.tournamentIsBreak &&
           tournamentLevelEndsAt == o.tournamentLevelEndsAt && tournamentPaused == o.tournamentPaused &&
           tournamentRemainingAtPause == o.tournamentRemainingAtPause &&
           tournamentPlayersRemaining == o.tournamentPlayersRemaining &&
           tournamentPlayersStart == o.tournamentPlayersStart && tournamentAverageStack == o.tournamentAverageStack &&
           tournamentNextSmallBlind == o.tournamentNextSmallBlind &&
           tournamentNextBigBlind == o.tournamentNextBigBlind && tournamentNextIsBreak == o.tournamentNextIsBreak &&
           tournamentHasNext == o.tournamentHasNext && tournamentCashOuts == o.tournamentCashOuts &&
           tournamentBubbleBurst == o.tournamentBubbleBurst;
}
