#pragma once
// The overlay's whole input for one frame: a flat value record, copied freely.
// The one large member, the stats-cards payload, sits in a shared immutable box.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "brand/sponsor/ad_break.h"
#include "core/game/end_night.h"
#include "core/game/player_vpip.h"
#include "core/game/stats_cards_payload.h"
#include "core/model/brand_placement_render.h"
#include "core/model/game_mode.h"
#include "core/model/seat_info.h"
#include "core/model/side_games.h"
#include "core/model/stats_layout.h"
#include "overlay/animator/run_it_twice_call.h"
#include "overlay/engine/overlay_skin.h"
#include "overlay/moments/moment_payloads.h"

struct GameStateSnapshot;

// The box holding a stats-cards payload. Render-state copies share one box; it
// belongs to the main thread, so when the last reference goes on another thread
// (the renderer drops old states) the payload is released on the main queue.
class StatsStorage {
public:
    const StatsCardsPayload value;

    static std::shared_ptr<const StatsStorage> make(StatsCardsPayload payload);
    explicit StatsStorage(StatsCardsPayload payload) : value(std::move(payload)) {}
};

// An optional box; equal when both are none, the same box, or their payloads are equal.
struct StoredStats {
    std::shared_ptr<const StatsStorage> box;

    explicit operator bool() const { return box != nullptr; }
    const StatsCardsPayload* payload() const { return box ? &box->value : nullptr; }
    friend bool operator==(const StoredStats& a, const StoredStats& b) {
        if (a.box == b.box) return true;
        return a.box && b.box && a.box->value == b.box->value;
    }
};

struct RenderState {
    double pot = 0;
    double smallBlind = 0;
    double bigBlind = 0;
    double ante = 0;
    double bombPotAmount = 0;
    std::vector<std::string> board;
    std::vector<std::vector<std::string>> boards;
    std::vector<SeatInfo> seats;
    std::string gameMode = "holdem";
    std::string currency = "$";
    bool runItTwice = false;
    std::int64_t ritSharedCount = 0;
    RunItTwiceCall ritCall;
    std::string handPhase = "idle";
    std::vector<std::vector<std::string>> boardCardsInPlay;
    std::optional<std::int64_t> actionOnSeat;
    double currentBet = 0;
    std::optional<std::int64_t> dealerSeat;
    std::vector<std::int64_t> goldEquitySeats;
    std::vector<std::vector<std::int64_t>> goldEquitySeatBoards;
    std::vector<std::optional<std::int64_t>> secondEquitySeatBoards;
    std::optional<std::int64_t> secondEquitySeat;
    bool showVpip = false;
    std::vector<PlayerVPIP> vpipData;
    bool autoStatsCards = true;
    std::set<std::string> lockedStatsCards{"vpip", "leaders", "chip_counts", "biggest_pot"};
    std::vector<std::string> activeStatsCards;
    StoredStats storedStats;
    std::int64_t handNumber = 0;
    std::optional<StatsLayoutRender> statsLayout;
    bool statsCardsAllowed = false;
    std::optional<EndNightPayload> endNight;
    std::optional<OutsPayload> outs;
    std::optional<SideGamesWire> sideGames;
    bool startingSoon = false;
    std::optional<double> startingSoonCountdownTo;  // Unix-epoch seconds
    std::optional<AdBreakOnAir> adBreak;
    bool cardCamSeatsHidden = false;
    bool breakHighlightsActive = false;
    bool breakBookendActive = false;
    bool breakChipCountsOnly = false;
    bool channelLogoEnabled = false;
    float channelLogoCenterX = -1;
    float channelLogoCenterY = -1;
    float channelLogoScale = 1;
    float channelLogoVertCenterX = -1;
    float channelLogoVertCenterY = -1;
    float channelLogoVertScale = 1;
    bool handTransitionEnabled = true;
    bool holdPotUntilHandEnds = false;
    float handTransitionVolume = 0.55f;
    std::array<float, 4> brandAccent{0.831f, 0.686f, 0.216f, 1.0f};
    bool sportsMode = false;
    OverlaySkin skin;
    std::vector<BrandPlacementRender> brandPlacements;
    bool hideFCWordmark = false;
    bool tournamentEnabled = false;
    std::string tournamentName;
    bool tournamentTitleEnabled = false;
    std::string tournamentKind;
    std::string tournamentFormat = "freezeout";
    double tournamentBounty = 0;
    double tournamentBuyIn = 0;
    std::string tournamentTitleStyle;
    bool tournamentCompleted = false;
    bool tournamentStructureExhausted = false;
    std::int64_t tournamentLevel = 0;
    double tournamentSmallBlind = 0;
    double tournamentBigBlind = 0;
    double tournamentAnte = 0;
    bool tournamentIsBreak = false;
    double tournamentLevelEndsAt = 0;  // reference-clock seconds (since 2001); 0 when none
    bool tournamentPaused = false;
    double tournamentRemainingAtPause = 0;
    std::int64_t tournamentPlayersRemaining = 0;
    std::int64_t tournamentPlayersStart = 0;
    double tournamentAverageStack = 0;
    double tournamentNextSmallBlind = 0;
    double tournamentNextBigBlind = 0;
    bool tournamentNextIsBreak = false;
    bool tournamentHasNext = false;
    double tournamentPrizePool = 0;
    std::vector<TournamentPayoutPlace> tournamentPlaces;
    std::vector<TournamentCashOut> tournamentCashOuts;
    std::optional<TournamentBubbleBurst> tournamentBubbleBurst;
    double publishedAt = 0;  // reference-clock seconds at build; 0 = never built from a game

    // The empty render state, made once.
    static const RenderState& empty();

    // Built from a game-state snapshot (see render_state_builder.cpp).
    static RenderState build(const GameStateSnapshot& snapshot);

    GameMode mode() const { return GameMode::fromWireName(gameMode); }
    bool drawsTwoBoards() const;
    std::int64_t ritSharedCardCount() const;
    bool secondRunHasOwnCards() const;

    // Equal in every field a frame would show (ignores money labels that do not
    // change the picture, tournament titles, currency, hand number, publishedAt).
    bool sameFrame(const RenderState& other) const;

    // The structural test of the render-state buffer, its merge of live fields,
    // and the name of the first structural difference (for the log).
    bool sameShape(const RenderState& other) const;
    RenderState mergingLiveFields(const RenderState& newer) const;
    // The same merge, in place.
    void mergeLiveFieldsFrom(const RenderState& newer);
    std::string shapeDifference(const RenderState& other) const;

    friend bool operator==(const RenderState&, const RenderState&) = default;
};
