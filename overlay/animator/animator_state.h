#pragma once
// The overlay animator: the overlay's memory between frames. The render state
// says what is true now; the animator remembers what was true on earlier
// frames and when each change was first seen, so every change plays as a timed
// animation. One animator belongs to one renderer and is used only by its
// frame pass, one frame at a time, so nothing here takes a lock.
//
// All times are seconds on the frame clock the renderer passes in; "never" is
// an absent optional. Overlay lengths are points of the overlay canvas.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/model/render_state.h"
#include "overlay/animator/animation_descriptors.h"
#include "overlay/animator/animator_links.h"
#include "overlay/animator/run_it_twice_tag.h"
#include "overlay/graphics/skin_decor.h"
#include "overlay/moments/equity_moments.h"
#include "overlay/moments/final_results_curtain.h"
#include "overlay/moments/moment_payloads.h"
#include "overlay/moments/outs_timeline.h"

// One stats card on air, entering or leaving, with its slot and group.
struct StatsCardShow {
    std::string card;
    double showAt = 0;
    float lead = 0;
    double holdUntil = 0;
    std::optional<double> exitStartedAt;
    double exitDuration = 0;
    bool manual = false;
    bool centered = false;
    int slot = 0, slotWas = 0;
    int groupWas = 0, groupIs = 0;
    double groupChangedAt = 0;
};

struct Animator {
    using Rect = std::array<float, 4>;  // x, y, width, height

    // The greying of a dead card: 0.4 s quadratic ease-out toward the target.
    struct DeadnessAnim {
        float from = 0;
        float target = 0;
        double start = 0;
        float value(double now) const;
    };

    struct SeatAnimState {
        double lastWinPercentage = 0;
        std::optional<ScalarAnimation> winPctAnim;
        std::vector<std::string> lastCards;
        std::map<std::string, DeadnessAnim> deadness;
        std::vector<Rect> cardLayoutTargets, cardLayoutFrom;
        double cardLayoutStart = 0;
        std::map<int, CardFlipAnimation> holeCardFlips, holeCardUnflips;
        std::vector<std::string> latchedFoldCards;
        std::optional<double> lastStack;
        std::optional<double> stackFlashStart;
        int stackFlashDirection = 0;
        std::optional<ScalarAnimation> stackCountAnim;
        bool lastActionWasVisible = false;
        std::optional<BadgeEntranceAnimation> actionBadgeEntrance;
        bool lastEquityWasVisible = false;
        std::optional<BadgeEntranceAnimation> equityBadgeEntrance;
        std::optional<double> payoutDeltaValue;
        std::optional<double> payoutDeltaStart;
        bool payoutDeltaConsumed = false;
        std::optional<SeatEntranceAnimation> seatEntrance;
        bool lastVisible = false;
        int lastVisibleIndex = 0;
        std::optional<SlideOutLeftAnimation> seatExit;
        std::optional<SeatInfo> lastSeatSnapshot;
        int lastEquityRank = 0;
        std::optional<double> equitySplitStart;
        bool equityLastDrawnPair = false;
        double equityLastDrawnAt = 0;
        float actionOnTargetTx = 0, actionOnFromTx = 0;
        std::optional<double> actionOnTransitionStart;
        bool actionOnLast = false;
        bool hasActedInThisCycle = false;
        std::optional<double> slideRightStart;
        std::optional<BadgeExitAnimation> equityBadgeExit;
        std::optional<double> lastEquityValueForExit;
        std::optional<BadgeExitAnimation> actionBadgeExit;
        std::string lastActionStringForExit;
        float displayedOriginY = 0, repositionFromY = 0, repositionTargetY = 0;
        bool displayedOriginYInitialized = false;
        std::optional<double> repositionStart;
        double repositionDuration = 0;
        float displayedScale = 1, repositionFromScale = 1, repositionTargetScale = 1;
        bool displayedScaleInitialized = false;
        float displayedOriginX = 0, repositionFromX = 0, repositionTargetX = 0;
        bool displayedOriginXInitialized = false;

        // Read-outs at a frame time.
        std::vector<Rect> cardLayoutRects(double now) const;
        float displayedOriginYAt(double now) const;
        float displayedScaleAt(double now) const;
        float displayedOriginXAt(double now) const;
        float actionOnOffsetAt(double now) const;
    };

    // The result frame of one rendered frame: its result, how far it is
    // shown (falls as it leaves), its room, and its ages in seconds.
    struct ResultFrameDraw {
        std::optional<HandResult> result;
        float opacity = 1;
        float room = 0;
        float age = 0;
        float contentAge = 0;
    };

    // One stats card as the stats card pass draws it this frame.
    struct StatsCardDraw {
        std::string card;
        bool manual = false;
        bool centered = false;
        int slot = 0;
        int group = 0;
        int slotWas = 0;
        int groupWas = 0;
        float moveT = 1;       // the slide from the old slot and group, 0 to 1
        float translateX = 0;  // sideways offset of the entrance or exit
        float opacity = 1;
        bool exiting = false;
        float age = 0;
        float lead = 0;
    };

    struct TankKey {
        std::int64_t seat = 0;
        std::int64_t hand = 0;
        std::int64_t board = 0;
        friend bool operator==(const TankKey&, const TankKey&) = default;
    };
    struct AllInSeen {
        double start = 0, last = 0;
    };
    struct WinnerSeen {
        float level = 0;
        double at = 0;
    };

    explicit Animator(AnimatorLinks links = {});

    // The frame step, once per newly published render state.
    void advanceFrame(const RenderState& state, double now, float width, float height);

    // Card-camera seat hide progress: 0 shown, 1 hidden.
    float cardCamHideProgress(double now) const;
    // A non-preview transition within its lifetime.
    bool isHandTransitionRunning(double now) const;
    // True while any timed animation runs at `now` (the overlay must keep
    // drawing), else the frame tick's needsContinuousRedraw.
    bool isAnimating(double now) const;

    // --- Seat, card and board queries for the drawing ---
    struct Visibility {
        bool visible = true;
        float distance = 0;
    };
    Visibility handTransitionVisibility(float x, float y, float width, float height, double now) const;
    std::optional<SeatEntranceAnimation::Pose> seatEntrancePartPose(std::int64_t seatId, int part, double now) const;
    bool isSeatEntrancePending(std::int64_t seatId, double now) const;
    std::optional<SlideOutLeftAnimation::Pose> seatExitPose(std::int64_t seatId, double now) const;
    bool isSeatLeaving(std::int64_t seatId, double now) const;
    std::vector<SeatInfo> leavingSeatSnapshots(double now) const;
    std::vector<std::pair<SeatInfo, int>> departedSeats(const RenderState& state, double now) const;
    float seatOriginY(std::int64_t seatId, float fallback, double now) const;
    float seatScale(std::int64_t seatId, float fallback, double now) const;
    float seatOriginX(std::int64_t seatId, float fallback, double now) const;
    float actionOnTranslation(std::int64_t seatId, double now) const;
    float slideRightOffset(std::int64_t seatId, double now) const;
    std::optional<SlideOutLeftAnimation::Pose> cardCamHideSlide(double now) const;
    std::array<float, 2> outsHitShake(std::int64_t seatId, double now) const;
    float outsHitFlash(std::int64_t seatId, double now) const;

    std::optional<BadgeEntranceAnimation::Pose> actionBadgeEntrancePose(std::int64_t seatId, double now) const;
    std::optional<BadgeEntranceAnimation::Pose> equityBadgeEntrancePose(std::int64_t seatId, double now) const;
    std::optional<std::pair<BadgeExitAnimation::Pose, std::string>> actionBadgeExitPose(std::int64_t seatId,
                                                                                       double now) const;
    std::optional<std::pair<BadgeExitAnimation::Pose, double>> equityBadgeExitPose(std::int64_t seatId,
                                                                                  double now) const;
    // Seconds since the seat's equity badge split into two (writes the record).
    std::optional<double> equitySplitAge(std::int64_t seatId, bool drawnAsPair, double now);
    double displayedStack(std::int64_t seatId, double stack, double now) const;
    struct Flash {
        int direction = 0;
        double intensity = 0;
    };
    Flash stackFlash(std::int64_t seatId, double now) const;
    std::optional<double> payoutDeltaOnAir(std::int64_t seatId, double now) const;
    std::optional<double> tankSeconds(std::int64_t seatId, double now) const;
    double allInSeconds(std::int64_t seatId, double now);

    std::optional<CardFlipAnimation> holeCardFlip(std::int64_t seatId, int index) const;
    std::optional<std::pair<CardFlipAnimation, std::string>> holeCardUnflip(std::int64_t seatId, int index) const;
    std::optional<std::vector<Rect>> holeCardLayout(std::int64_t seatId, double now) const;
    float cardDeadness(std::int64_t seatId, const std::string& card, double now) const;
    std::optional<std::int64_t> duplicateCardFirstHolder(const std::string& card) const;
    std::optional<std::pair<BoardBulkFlipAnimation, std::string>> boardBulkFlip(int slot) const;
    // Whether the pot bar belongs on screen now.
    bool potBarShouldShow(const RenderState& state, double now) const;
    static std::vector<std::string> mergedBoard(const std::vector<std::vector<std::string>>& boards);
    void updateDuplicateCardHolders(const RenderState& state);

    // The sports-look highlight of a seat whose needed card hit, 0 to 1.
    std::optional<float> needsHitGlow(std::int64_t seatId, double now) const;
    // The pot figure the board shows: the last non-zero pot while the board flips away.
    double heldPotValue(bool hold, double pot) const;
    // --- Stats-card show queue ---
    int statsCardCapacity(double now) const;
    void presentStatsCard(StatsCardShow show, const std::function<bool(const StatsCardShow&)>& evict, double now);
    int liveStatsCardCount() const;
    void retireUnwantedManualCards(const std::vector<std::string>& active, double now, double exitDuration);
    void reflowStatsCardSlots(int silentIndex, bool animateAll, double now);
    void followWantedOrder(const std::vector<std::string>& wanted, double now);
    bool statsCardDrawsBefore(int a, int b) const;
    std::vector<std::string> onAirStatsCards(double now) const;
    std::string statsCardStatusLine(double now) const;

    // --- Stats-card scheduler: sending shows away ---
    // Automatic shows whose card is not kept (an empty set sends them all).
    void retireStatsCardsNotIn(const std::set<std::string>& keep, double now, double exitDuration);
    // Automatic shows the chip-counts-only mode, the layout's kinds or (without
    // a layout) the locked list and the gates no longer allow.
    void retireDisallowedStatsCards(bool chipCountsOnly, const std::optional<std::set<std::string>>& layout,
                                    const RenderState& state, double now, double exitDuration);
    // Every live show of these cards, operator cards included.
    void retireStatsCards(const std::set<std::string>& cards, double now, double exitDuration);
    // Automatic shows before operator shows, the higher slot first.
    void sortStatsCardShowIndices(std::vector<int>& indices) const;

    // --- Result frame clock ---
    void updateResultFrame(const RenderState& state, bool waiting, bool cardsDealt, double now);
    std::optional<ResultFrameDraw> resultFrameDraw(double now) const;
    // The frame's rectangle following its target smoothly; with `hold` it
    // stays where it is (or takes `held` the first time).
    Rect smoothedResultFrameRect(const Rect& wanted, bool hold, const Rect& held, double now);

    // --- Frame finish and overlay-wide fades ---
    // Writes the counted pot and winning chances into the frame's state and
    // drops finished animations and records of seats that are gone.
    void applyCountsAndPrune(RenderState& state, double now);
    std::optional<float> highlightsOpacity(double now) const;
    std::optional<float> startingSoonOpacity(double now) const;
    bool isBreakGraphicsUp(double now) const;
    bool isEndNightUp(double now) const;
    std::optional<float> supernovaGlow(double now) const;
    bool isStatsPopupVisible(const RenderState& state, double now) const;
    std::optional<StatsPopupTransitionAnimation::Pose> statsPopupPose(double now) const;
    bool isManualStatsCardOnAir(double now) const;
    std::vector<StatsCardDraw> statsCardDraws(double now) const;

    // --- Seat sequencing, knockout jingle, tank timer and send-aways ---
    void releaseRailEntrances(double now);
    static std::map<int, CardFlipAnimation> followFlipsToNewOrder(const std::map<int, CardFlipAnimation>& flips,
                                                                  const std::vector<std::string>& previous,
                                                                  const std::vector<std::string>& cards);
    void checkKnockoutJingle(const RenderState& state, double now);
    void updateTankTimer(const RenderState& state, double now);
    void sendAwayAutomaticStatsCards(double now, double exitDuration);
    void sendAwayAllStatsCards(double now, double exitDuration);
    static bool isAutomaticShow(const StatsCardShow& show) { return !show.manual; }
    // Seconds a seat has already been thinking in still renders (FC_SNAPSHOT_TANK_SECONDS).
    static double tankPreAge();

    // The seat's record, made with its defaults the first time.
    SeatAnimState& seatRecord(std::int64_t seatId);

    // --- Skin decorations: one HalloweenDecor, its clock origin the wall clock at creation ---
    const std::vector<std::unique_ptr<SkinDecor>> decors;
    // The first decoration of that skin, or none.
    SkinDecor* decorForSkin(OverlaySkin skin) const;

    // --- Owned moment models ---
    OutsTimeline outsTimeline;
    EquityMoments equityMoments;
    RunItTwiceTagTimeline runItTwiceTag;
    FinalResultsCurtain finalResults;

    // --- Pot and pot bar ---
    double lastPot = 0;
    std::optional<ScalarAnimation> potAnim;
    double lastNonZeroPot = 0;
    double potHoldValue = 0;
    bool chipsCarryCents = false;
    bool lastPotBarVisible = false;
    std::optional<PotBarTransitionAnimation> potBarTransition;
    std::optional<RenderState> sportsPotLiveState;
    std::optional<RenderState> sportsPotExitState;
    bool forcePotHideUntilNextHand = false;

    // --- Board ---
    std::vector<std::string> lastBoard;
    std::vector<std::vector<std::string>> lastBoards;
    std::map<int, CardFlipAnimation> boardCardFlips;
    std::vector<std::string> latchedBoardForBulk;
    std::map<int, BoardBulkFlipAnimation> boardBulkFlips;
    std::map<int, DeadnessAnim> boardGrey;

    // --- Hand phase and hand transitions ---
    std::string lastHandPhase;
    std::optional<bool> lastPhaseLive;
    std::optional<HandTransitionAnimation> handTransition;
    std::int64_t lastTestSweepToken = 0;
    std::vector<SeatInfo> wipeHeldSeats;
    bool lastPayoutActive = false;
    bool lastRunItTwiceOn = false;
    bool surfaceIsHorizontal = true;
    bool needsContinuousRedraw = false;

    // --- Seats ---
    std::map<long long, SeatAnimState> seatAnims;
    int lastVisibleCount = -1;
    std::set<std::int64_t> lastVisibleSeatIds;
    bool holdsEntrancesForRail = true;
    bool cardCamHideTarget = false;
    double cardCamHideStart = 0;
    float cardCamHideFrom = 0;
    std::map<std::string, std::int64_t> dupFirstHolder;
    std::optional<TankKey> tankKey;
    double tankSince = 0;
    std::map<std::int64_t, AllInSeen> sportsAllInSeen;
    std::map<std::int64_t, WinnerSeen> sportsWinnerSeen;

    // --- Stats popup, stats cards and break graphics ---
    bool lastShowVpip = false;
    std::optional<StatsPopupTransitionAnimation> statsPopupTransition;
    std::vector<StatsCardShow> statsCardShows;
    std::string lastStatsCardHandPhase = "idle";
    std::vector<std::string> lastActiveStatsCards;
    bool sportsSingleBoard = false;
    std::optional<double> statsBreakSince;
    std::optional<double> statsBreakUpAt;
    int statsBreakStep = 0;
    double statsBreakRearmAt = 0;
    std::int64_t breakAdvanceSeen = 0;
    std::optional<double> statsBreakAutoTurnAt;
    bool statsBreakTurnFromPress = false;
    std::optional<double> knockoutJingleBreak;

    // --- Result frame ---
    std::optional<double> resultFrameShownAt;
    std::optional<double> resultFrameExitAt;
    double resultFrameExitDuration = 0.3;
    std::optional<HandResult> resultFrameResult;
    std::optional<double> resultArrivedAt;
    std::optional<Rect> resultFrameRect;
    double resultFrameRectAt = 0;

    // --- Break graphics and end of the night ---
    bool lastBreakHighlightsActive = false;
    std::optional<double> highlightsShownAt, highlightsHiddenAt;
    bool lastBreakBookendActive = false;
    std::optional<double> bookendShownAt;
    std::optional<double> endNightShownAt, endNightHiddenAt;
    std::optional<EndNightPayload> finalResultsCard;
    bool lastStartingSoonUp = false;
    std::optional<double> startingSoonShownAt, startingSoonHiddenAt;

    // --- Sports look layout (written and read by the sports drawing) ---
    float sportsShelfTop = 0;
    float sportsShelfAlpha = 0;
    double sportsShelfAt = 0;
    float sportsShelfLeft = 0;
    float sportsShelfSlope = 0;
    float sportsShelfDx = 0;
    float sportsBoardDy = 0;
    Rect sportsBarFrame{685, 965, 550, 61};
    float sportsBarOpacity = 0;
    float sportsBarWordmarkLeft = 0;
    std::int64_t sportsPotCycleHand = -1;
    double sportsPotCycleStart = 0;
    std::int64_t sportsPotCycleCount = 0;

    AnimatorLinks links;

private:
    void updateFinalResults(const RenderState& state, bool landscape, double now);
    void updateBreakBookends(const RenderState& state, double now);
    void updateBoard(const RenderState& state, bool toLiveRuns, bool toBreakRuns, bool wide, double now);
    void updateBoardGrey(const RenderState& state, bool resultPhase, double now);
    void feedOutsAndSounds(const RenderState& state, bool landscape, double now);
    void updateSeats(const RenderState& state, double now, float width, float height, bool toLiveRuns,
                     bool toBreakRuns, bool handEndedAfterPayout);
    const SeatAnimState* findSeat(std::int64_t seatId) const;
    void sendAwayStatsCards(bool automaticOnly, double now, double exitDuration);
    // Stages the exit of every live show the predicate selects, then reflows.
    void retireLiveStatsCards(const std::function<bool(const StatsCardShow&)>& select, double now,
                              double exitDuration);
    // The earliest exit start for cards while a supernova wipe to live runs.
    double exitStartNoEarlierThanCut(double now) const;
};
