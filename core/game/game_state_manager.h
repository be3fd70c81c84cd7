#pragma once
// The application's live model of the table: the engine owns the game, this
// object holds the application's copy of it and of the show segments the
// engine drives, and publishes every part for views, renderers and card
// reading. It runs the game link (connection, watchdog, reconnection and
// resynchronisation), dispatches every engine message and applies snapshots.
// Everything here runs on the main thread without locks; socket and HTTP
// callbacks only reach it through the main queue, holding it weakly.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/camera_relay_event.h"
#include "core/game/end_night.h"
#include "core/game/game_link.h"
#include "core/game/game_state_delegate.h"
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
#include "platform/dispatch/clock.h"
#include "platform/observe/published.h"
#include "platform/observe/subject.h"

namespace platform::dispatch {
class DispatchTimer;
}
namespace platform::image {
struct BgraImage;
}
class JsonDocument;
struct GameSnapshot;

struct PlayerCardInfo {
    std::int64_t seatId = 0;
    std::string playerName;
    std::optional<PlayerStats> stats;
    std::optional<double> sessionPnl;
};

class GameStateManager : public std::enable_shared_from_this<GameStateManager> {
public:
    struct Options {
        game_link::Settings settings = game_link::settings();
        GameLinkSocketFactory socketFactory;  // none: the WebSocket client
        SnapshotFetcher snapshotFetcher;      // none: libcurl
    };

    static std::shared_ptr<GameStateManager> create();
    static std::shared_ptr<GameStateManager> create(Options options);
    ~GameStateManager();
    GameStateManager(const GameStateManager&) = delete;
    GameStateManager& operator=(const GameStateManager&) = delete;

    // The manager in use, set by the multi-scene view; nothing clears it.
    static std::shared_ptr<GameStateManager> current();
    static void setCurrent(std::shared_ptr<GameStateManager> manager);

    template <class T>
    using Published = platform::observe::Published<T>;
    using Cards = std::vector<std::string>;
    using ImageRef = std::shared_ptr<const platform::image::BgraImage>;

    // Published state, in declaration order.
    Published<std::int64_t> numSeats{10};
    Published<std::vector<Seat>> seats{{}};
    Published<Cards> board{{}};
    Published<double> pot{0};
    Published<std::string> street{""};
    Published<bool> isConnected{false};
    Published<bool> showLeaderboard{false};
    Published<bool> showVpip{false};
    Published<std::vector<LeaderboardEntry>> leaderboard{{}};
    Published<std::vector<PlayerProfitEntry>> playerProfitEntries{{}};
    Published<double> smallBlind{1.0};
    Published<double> bigBlind{2.0};
    Published<double> ante{0};
    Published<TournamentInfo> tournament{TournamentInfo{}};
    Published<double> currentBet{0};
    Published<std::optional<std::int64_t>> actionOn{std::nullopt};
    Published<std::optional<std::int64_t>> dealerSeat{std::nullopt};
    Published<std::string> handPhase{"waiting"};
    Published<std::optional<std::string>> glintHandToken{std::nullopt};
    Published<std::map<std::int64_t, std::int64_t>> glintSeatGenerations{{}};
    Published<bool> payoutApplied{false};
    Published<std::map<std::int64_t, double>> payoutDeltas{{}};
    Published<std::vector<Cards>> boardCardsInPlay{{}};
    Published<std::string> gameMode{"holdem"};
    Published<std::string> currency{"$"};
    Published<std::vector<Cards>> boards{std::vector<Cards>{Cards{}}};
    Published<bool> runItTwice{false};
    Published<std::int64_t> runItTwiceSharedCount{0};
    Published<RunItTwiceCall> runItTwiceCall{RunItTwiceCall{}};
    Published<bool> isBombPot{false};
    Published<double> bombPotAmount{0};
    Published<bool> autoSceneSwitchEnabled{true};
    Published<std::vector<PlayerCardInfo>> visiblePlayerCards{{}};
    Published<bool> isPlayingIntro{false};
    Published<bool> isIntroVideoReady{false};
    Published<bool> introCompleted{false};
    Published<bool> introAudioStillPlaying{false};
    Published<std::optional<std::string>> introVideoFilename{std::nullopt};
    Published<std::optional<std::string>> introAudioFilename{std::nullopt};
    Published<double> introFadeStartTime{60.25};
    Published<double> introFadeDuration{5.0};
    Published<double> introAudioStartDelay{0};
    Published<double> introVideoStartDelay{0};
    Published<bool> isPlayingOutro{false};
    Published<bool> outroCompleted{false};
    Published<std::optional<std::string>> outroVideoFilename{std::nullopt};
    Published<std::optional<std::string>> outroAudioFilename{std::nullopt};
    Published<bool> showStartingSoon{false};
    Published<bool> betweenHandsBlurActive{false};
    Published<std::optional<std::string>> startingSoonImageUrl{std::nullopt};
    Published<ImageRef> startingSoonImage{nullptr};
    Published<bool> showEndingSoon{false};
    Published<std::optional<std::string>> endingSoonImageUrl{std::nullopt};
    Published<ImageRef> endingSoonImage{nullptr};
    Published<std::vector<PlayerVPIP>> vpipData{{}};
    Published<bool> autoStatsCards{true};
    Published<std::set<std::string>> lockedStatsCards{defaultLockedStatsCards()};
    Published<std::vector<std::string>> activeStatsCards{{}};
    Published<std::optional<StatsCardsPayload>> statsCards{std::nullopt};
    Published<std::optional<StatsLayoutRender>> statsLayout{std::nullopt};
    Published<std::optional<EndNightPayload>> endNight{std::nullopt};
    Published<bool> breakReelActive{false};

    // A show screen is on air: starting soon, ending soon, intro, outro or the
    // intro's audio, tested in that order.
    bool isBroadcastScreenActive() const;

    // The overlay view model; held weakly.
    std::weak_ptr<GameStateDelegate> delegate;

    // --- The game link ---
    // Opens the game link, replacing any open socket.
    void connect();
    // Closes the links and schedules nothing; the next connect reopens them.
    void suspendForSleep();
    void sendPong();
    // Fetches /api/snapshot and hands the body to the dispatcher.
    void resyncSnapshot();

    std::int64_t wsReconnectAttempts = 0;
    std::int64_t cameraRelayReconnectAttempts = 0;
    bool hasSocket() const { return webSocket_ != nullptr; }
    std::int64_t wsGeneration() const { return wsGeneration_; }
    bool reconnectPending() const { return pendingReconnect_ != nullptr; }

    // --- Messages ---
    // Every text message of the game link and every resynchronisation body.
    void handleBackendMessage(std::string_view text);
    // A frame whose header says it is a snapshot (the document parsed from it).
    void applySnapshotMessage(std::string_view text, const JsonDocument& document);

    // The camera-relay link's state and the bridge's event stream.
    bool cameraRelayIsConnected = false;
    std::int64_t cameraRelayBinaryCount = 0;
    platform::observe::Subject<CameraRelayEvent> cameraEventsSubject;

    // --- Card-reading reactions of snapshot application ---
    void applyActionSeat(std::optional<std::int64_t> seat);
    void switchGatherMode(const std::string& oldPhase, const std::string& newPhase,
                          const std::optional<std::string>& snapshotStreet);
    void reportConflictingReads(std::optional<std::int64_t> snapshotHandNumber);
    bool actionOnClearPending() const { return actionOnNilTimer_ != nullptr; }

    // Unpublished state that other parts of the application read.
    std::optional<OutsPayload> outs;
    std::optional<SideGamesWire> sideGames;
    std::int64_t lastHandNumber = 0;
    std::string lastStreet;
    std::int64_t lastStateVersion = 0;
    double lastSnapshotTs = 0;
    bool bhNightOver = false;

    // Made only through create().
    struct Key {
        explicit Key() = default;
    };
    GameStateManager(Key, Options options);

private:
    void initialise();
    void relayFallback(std::string bytes);

    // The game link's steps.
    struct DelayedTask {
        bool cancelled = false;
    };
    void markAlive(std::int64_t tag);
    void routeFrame(GameLinkFrame frame);
    void recordFailure(std::int64_t tag, const GameLinkFailure& failure);
    void scheduleReconnect(std::int64_t tag, bool connectionRefused);
    void startWatchdog();
    void watchdogCheck();
    bool staleTag(std::int64_t tag) const;
    void cancelPendingReconnect();

    // Snapshot application's steps.
    void applySnapshot(const GameSnapshot& snapshot, std::string_view text);
    void applyStatsBlock(const GameSnapshot& snapshot);
    void applyPayouts(const GameSnapshot& snapshot);
    void clearActionOnAfterDebounce();

    Options options_;
    std::unique_ptr<GameLinkSocket> webSocket_;
    std::int64_t wsGeneration_ = 0;
    std::int64_t cameraRelayGeneration_ = 0;
    std::shared_ptr<DelayedTask> pendingReconnect_;
    std::shared_ptr<DelayedTask> actionOnNilTimer_;
    platform::dispatch::TimePoint lastMessageAt_{};
    std::optional<platform::dispatch::TimePoint> idlePingSentAt_;
    std::unique_ptr<platform::dispatch::DispatchTimer> idleWatchdogTimer_;
};
