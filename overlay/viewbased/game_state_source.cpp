#include "overlay/viewbased/game_state_source.h"

#include "core/game/game_state_manager.h"

std::shared_ptr<GameStateManager> overlayGameState() {
    if (auto current = GameStateManager::current()) return current;
    static std::shared_ptr<GameStateManager> own = GameStateManager::create();
    return own;
}

GameStateSnapshot snapshotOf(const GameStateManager& m) {
    GameStateSnapshot s;
    s.seats = m.seats.get();
    s.board = m.board.get();
    s.boards = m.boards.get();
    s.pot = m.pot.get();
    s.smallBlind = m.smallBlind.get();
    s.bigBlind = m.bigBlind.get();
    s.ante = m.ante.get();
    s.bombPotAmount = m.bombPotAmount.get();
    s.currentBet = m.currentBet.get();
    s.actionOn = m.actionOn.get();
    s.dealerSeat = m.dealerSeat.get();
    s.handPhase = m.handPhase.get();
    s.gameMode = m.gameMode.get();
    s.currency = m.currency.get();
    s.runItTwice = m.runItTwice.get();
    s.runItTwiceSharedCount = m.runItTwiceSharedCount.get();
    s.runItTwiceCall = m.runItTwiceCall.get();
    s.payoutApplied = m.payoutApplied.get();
    s.payoutDeltas = m.payoutDeltas.get();
    s.boardCardsInPlay = m.boardCardsInPlay.get();
    s.showVpip = m.showVpip.get();
    s.vpipData = m.vpipData.get();
    s.tournament = m.tournament.get();
    s.autoStatsCards = m.autoStatsCards.get();
    s.lockedStatsCards = m.lockedStatsCards.get();
    s.activeStatsCards = m.activeStatsCards.get();
    s.statsCards = m.statsCards.get();
    s.statsLayout = m.statsLayout.get();
    s.endNight = m.endNight.get();
    s.handNumber = m.lastHandNumber;
    s.outs = m.outs;
    s.sideGames = m.sideGames;
    s.street = m.street.get();
    s.showLeaderboard = m.showLeaderboard.get();
    s.leaderboard = m.leaderboard.get();
    for (const auto& entry : m.playerProfitEntries.get()) s.playerProfitEntries[entry.name] = entry;
    return s;
}
