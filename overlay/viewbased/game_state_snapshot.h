#pragma once
// A copy of the published game state at one moment: what the overlay draws from.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/game/end_night.h"
#include "core/game/leaderboard.h"
#include "core/game/player_vpip.h"
#include "core/game/seat.h"
#include "core/game/side_records.h"
#include "core/game/stats_cards_payload.h"
#include "core/game/tournament_info.h"
#include "core/model/side_games.h"
#include "core/model/stats_layout.h"
#include "core/model/story_cards.h"
#include "overlay/animator/run_it_twice_call.h"
#include "overlay/moments/moment_payloads.h"

struct GameStateSnapshot {
    std::vector<Seat> seats;
    std::vector<std::string> board;
    std::vector<std::vector<std::string>> boards;
    double pot = 0;
    double smallBlind = 0;
    double bigBlind = 0;
    double ante = 0;
    double bombPotAmount = 0;
    double currentBet = 0;
    std::optional<std::int64_t> actionOn;
    std::optional<std::int64_t> dealerSeat;
    std::string handPhase = "idle";
    std::string gameMode = "holdem";
    std::string currency = "$";
    bool runItTwice = false;
    std::int64_t runItTwiceSharedCount = 0;
    RunItTwiceCall runItTwiceCall;
    bool payoutApplied = false;
    std::map<std::int64_t, double> payoutDeltas;  // seat id to amount
    std::vector<std::vector<std::string>> boardCardsInPlay;
    bool showVpip = false;
    std::vector<PlayerVPIP> vpipData;
    TournamentInfo tournament;
    bool autoStatsCards = true;
    std::set<std::string> lockedStatsCards = defaultLockedStatsCards();
    std::vector<std::string> activeStatsCards;
    std::optional<StatsCardsPayload> statsCards;
    std::optional<StatsLayoutRender> statsLayout;
    std::optional<EndNightPayload> endNight;
    std::int64_t handNumber = 0;
    std::optional<OutsPayload> outs;
    std::optional<SideGamesWire> sideGames;

    // Held for the other views; the render-state builder does not read them.
    std::string street;
    bool showLeaderboard = false;
    std::vector<LeaderboardEntry> leaderboard;
    std::map<std::string, PlayerProfitEntry> playerProfitEntries;
};
