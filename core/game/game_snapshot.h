#pragma once
// The game snapshot: the whole state of the table as the backend sends it on
// the game link. Permissive about what is missing (every member optional, null
// counts as missing), strict about what is wrong (a present member of another
// JSON type fails the whole snapshot), with the nested blocks' own tolerances.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "brand/sponsor/ad_break.h"
#include "core/game/decode_error.h"
#include "core/game/end_night.h"
#include "core/game/json_document.h"
#include "core/game/seat.h"
#include "core/game/side_records.h"
#include "core/game/stats_cards_payload.h"
#include "core/game/tournament_info.h"
#include "core/model/clip_records.h"
#include "core/model/side_games.h"
#include "core/model/stats_layout.h"
#include "overlay/moments/moment_payloads.h"
#include "platform/result.h"

struct GameSnapshot {
    template <class T>
    using Map = std::map<std::string, T>;
    using Cards = std::vector<std::string>;

    std::optional<std::vector<Seat>> seats;
    std::optional<Cards> board;
    std::optional<double> pot;
    std::optional<std::string> street;
    std::optional<std::int64_t> button;
    std::optional<std::int64_t> numSeats;
    std::optional<std::int64_t> handNumber;
    std::optional<std::string> glintHandToken;
    std::optional<Map<std::int64_t>> glintSeatGenerations;
    std::optional<bool> showLeaderboard;
    std::optional<bool> showVpip;
    std::optional<Blinds> blinds;
    std::optional<double> currentBet;
    std::optional<std::int64_t> actionOn;
    std::optional<Map<SessionVPIPEntry>> sessionVpip;
    std::optional<std::string> handPhase;
    std::optional<std::string> boardScanNeeded;
    std::optional<Map<PlayerProfitEntry>> playerProfits;
    std::optional<bool> payoutApplied;
    std::optional<Map<double>> payoutDeltas;
    std::optional<std::vector<Cards>> boardCardsInPlay;
    std::optional<std::string> gameMode;
    std::optional<std::string> nextGameMode;
    std::optional<std::vector<Cards>> boards;
    std::optional<std::int64_t> runoutStep;
    std::optional<RunItTwiceSnapshot> runItTwice;
    std::optional<std::string> bettingStructure;
    std::optional<bool> isBombPot;
    std::optional<double> bombPotAmount;
    std::optional<std::int64_t> stateVersion;
    std::optional<bool> saveClip;
    std::optional<TournamentInfo> tournament;
    std::optional<SnapshotClockBlock> clock;
    std::optional<std::string> currency;
    std::optional<bool> autoStatsCards;
    std::optional<Cards> lockedStatsCards;
    std::optional<std::string> activeStatsCard;
    std::optional<Cards> activeStatsCards;
    std::optional<StatsCardsPayload> statsCards;
    std::optional<StatsLayoutRender> statsLayout;
    std::optional<Map<ClipHandSummary>> clipHands;
    std::optional<double> clipPot;
    std::optional<std::vector<ClipWinnerWire>> clipWinners;
    std::optional<EndNightPayload> endNight;
    std::optional<OutsPayload> outs;
    std::optional<SevenTwoGameWire> sevenTwoGame;
    std::optional<StreakGameWire> streakGame;
    std::optional<SquidGameWire> squidGame;
    std::optional<StandupGameWire> standupGame;
    std::optional<NitGameWire> nitGame;
    std::optional<AdBreakWire> adBreak;
    std::optional<CasterMarkWire> casterMark;

    // Decodes a parsed snapshot message. The error names the failing member.
    static platform::Result<GameSnapshot, DecodeError> decode(const nlohmann::json& value);
    static platform::Result<GameSnapshot, DecodeError> decode(const JsonDocument& document);
    // Parses (with the link's caps) and decodes UTF-8 bytes.
    static platform::Result<GameSnapshot, DecodeError> decodeBytes(std::string_view bytes);
    // Every present field under its key; empty fields left out.
    nlohmann::json encode() const;

    // True when the snapshot carries at least one side-game block.
    bool hasSideGames() const;

    friend bool operator==(const GameSnapshot&, const GameSnapshot&) = default;
};

// What the ordering check of a snapshot reads before anything else is applied,
// taken from the top level of the same parsed document the full decode uses
// (never from text inside nested values such as player names).
struct SnapshotHeader {
    std::optional<std::int64_t> stateVersion;  // a whole "state_version"
    std::optional<double> ts;                  // a numeric top-level "ts"
    std::optional<std::int64_t> actionOn;      // for the stale-drop log line
};
SnapshotHeader readSnapshotHeader(const JsonDocument& document);

// The stored side games after a snapshot: untouched (returned as given) when the
// snapshot carries none; otherwise the stored value (or all-absent) with each
// carried game replaced.
std::optional<SideGamesWire> mergeSideGames(const std::optional<SideGamesWire>& stored, const GameSnapshot& snapshot);
