// The animator's frame step: compares the newly published render state with
// what the animator remembered, and starts, retimes or drops animations.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/model/game_mode.h"
#include "core/services/core_services_perf_metrics.h"
#include "core/services/log.h"
#include "overlay/animator/animator_state.h"
#include "overlay/animator/stinger_choice.h"
#include "overlay/animator/stinger_pacing.h"
#include "overlay/graphics/outs_strip_common.h"
#include "platform/defaults/user_defaults.h"

namespace {

bool isLivePhase(const std::string& phase) { return phase != "waiting" && phase != "idle"; }

bool hasCents(double amount) {
    if (!(amount > 0)) return false;
    const double cents = std::round(amount * 100);
    return std::fmod(cents, 100) != 0;
}

bool anyCard(const std::vector<std::string>& cards) {
    return std::any_of(cards.begin(), cards.end(), [](const std::string& c) { return !c.empty(); });
}

int countCards(const std::vector<std::string>& cards) {
    return int(std::count_if(cards.begin(), cards.end(), [](const std::string& c) { return !c.empty(); }));
}

std::string upper(std::string text) {
    for (auto& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void logLine(const std::string& message) { Log::write(Log::general, "[NativeOverlay] " + message); }

std::vector<std::unique_ptr<SkinDecor>> makeDecors(const AnimatorLinks& links) {
    const double wallNow =
        links.absoluteNow
            ? links.absoluteNow()
            : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - 978307200.0;
    std::vector<std::unique_ptr<SkinDecor>> decors;
    decors.push_back(std::make_unique<HalloweenDecor>(wallNow));
    return decors;
}

}  // namespace

Animator::Animator(AnimatorLinks l) : decors(makeDecors(l)), links(std::move(l)) {
    // Presses made before the animator existed are never acted on.
    if (links.nextGraphicPressCount) breakAdvanceSeen = links.nextGraphicPressCount();
}

float Animator::cardCamHideProgress(double now) const {
    const float target = cardCamHideTarget ? 1.0f : 0.0f;
    if (cardCamHideStart == 0) return target;
    const double p = (now - cardCamHideStart) / 0.45;
    if (p <= 0) return cardCamHideFrom;
    if (p >= 1) return target;
    const double e = p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2;
    return float(cardCamHideFrom + (target - cardCamHideFrom) * e);
}

SkinDecor* Animator::decorForSkin(OverlaySkin skin) const {
    for (const auto& decor : decors)
        if (decor->skin == skin) return decor.get();
    return nullptr;
}

bool Animator::isHandTransitionRunning(double now) const {
    return handTransition && !handTransition->demo &&
           now - handTransition->startTime < StingerTiming::lifetime(handTransition->stinger);
}

void Animator::advanceFrame(const RenderState& input, double now, float width, float height) {
    RenderState state = input;
    const bool landscape = width >= height;
    const bool live = isLivePhase(state.handPhase);
    const GameMode mode = state.mode();

    // 1. Pot hold: the last pot stays up until the hand ends.
    if (!live) potHoldValue = 0;
    else if (state.pot > 0) potHoldValue = state.pot;
    else if (state.holdPotUntilHandEnds && potHoldValue > 0) state.pot = potHoldValue;

    // 2. Decors follow the surface.
    for (const auto& decor : decors) {
        decor->surfaceIsVertical = height > width;
        decor->surfaceWidth = width;
    }

    // 3, 4, 5.
    surfaceIsHorizontal = landscape;
    updateDuplicateCardHolders(state);
    chipsCarryCents = hasCents(state.smallBlind) || hasCents(state.bigBlind) || hasCents(state.tournamentSmallBlind) ||
                      hasCents(state.tournamentBigBlind);

    // 6. Card-camera seats: a reversal continues from where the seats are.
    if (state.cardCamSeatsHidden != cardCamHideTarget) {
        cardCamHideFrom = cardCamHideProgress(now);
        cardCamHideTarget = state.cardCamSeatsHidden;
        cardCamHideStart = now;
        if (landscape) {
            char progress[32];
            std::snprintf(progress, sizeof progress, "%.2f", double(cardCamHideFrom));
            logLine(std::string("[CardCamHide] seats ") +
                    (cardCamHideTarget ? "swiping out (left)" : "swiping back in") + " from progress " + progress);
        }
    }

    // 7. Hand transition edges.
    std::optional<StingerKind> pickedStinger;
    bool toBreakStarted = false;
    if (lastPhaseLive && *lastPhaseLive != live && state.handTransitionEnabled) {
        const auto direction = live ? HandTransitionAnimation::Direction::toLive : HandTransitionAnimation::Direction::toBreak;
        if (landscape) pickedStinger = chooseStinger(live, mode.isBombPot(), state.sportsMode, now);
        const bool startingSoonExit = direction == HandTransitionAnimation::Direction::toLive && state.sportsMode &&
                                      lastStartingSoonUp && pickedStinger != StingerKind::supernova;
        if (startingSoonExit) handTransition.reset();
        else handTransition = HandTransitionAnimation{now, direction, pickedStinger, false};
        if (landscape) StingerPacing::shared().noteTransition(pickedStinger == StingerKind::supernova, now);
        if (direction == HandTransitionAnimation::Direction::toBreak) {
            forcePotHideUntilNextHand = true;
            wipeHeldSeats.clear();
            for (const auto& [id, seat] : seatAnims)
                if (seat.lastVisible && seat.lastSeatSnapshot) wipeHeldSeats.push_back(*seat.lastSeatSnapshot);
            toBreakStarted = !startingSoonExit;
        } else {
            wipeHeldSeats.clear();
        }
        if (landscape) {
            const auto stinger = startingSoonExit ? std::nullopt : pickedStinger;
            if (links.playHandTransition) links.playHandTransition(direction, stinger, state.handTransitionVolume, std::nullopt);
            const std::string cause = startingSoonExit ? "Starting Soon stage exit"
                                      : pickedStinger  ? std::string(stingerName(*pickedStinger))
                                                       : "band";
            logLine("[HandTransition] " + cause + " " + (live ? "→ live" : "→ break") + " (phase " + lastHandPhase +
                    " → " + state.handPhase + ")");
        }
    }

    // 8. Payout deltas go with the wipe.
    if (toBreakStarted)
        for (auto& [id, seat] : seatAnims) seat.payoutDeltaValue.reset(), seat.payoutDeltaStart.reset();

    // 9. Preview sweep: a request made while something else runs is consumed.
    const std::int64_t sweep = links.previewSweepCount ? links.previewSweepCount() : 0;
    if (sweep != lastTestSweepToken) {
        lastTestSweepToken = sweep;
        if (!handTransition && state.handTransitionEnabled && landscape) {
            std::optional<StingerKind> stinger;
            auto& clips = StingerClips::shared();
            if (state.sportsMode) {
                auto pick = clips.pick(live ? StingerClips::Toward::breakScreen : StingerClips::Toward::live);
                if (pick && clips.isReady(*pick)) stinger = pick;
            } else if (platform::UserDefaults::standard().boolean("SportsTransitions").value_or(false) &&
                       clips.isReady(StingerKind::signature)) {
                stinger = StingerKind::signature;
            }
            handTransition = HandTransitionAnimation{now, HandTransitionAnimation::Direction::toBreak, stinger, true};
            logLine("[HandTransition] preview sweep");
        }
    }

    // 10, 11.
    if (lastPhaseLive && !*lastPhaseLive && live && landscape)
        StingerPacing::shared().noteHandStart(now, mode.isBombPot(), pickedStinger == StingerKind::supernova);
    lastPhaseLive = live;

    // 12. Transition expiry.
    if (handTransition && now - handTransition->startTime >= StingerTiming::lifetime(handTransition->stinger)) {
        handTransition.reset();
        wipeHeldSeats.clear();
    }

    // 13.
    const bool running = isHandTransitionRunning(now);
    const bool toLiveRuns = running && handTransition->direction == HandTransitionAnimation::Direction::toLive;
    const bool toBreakRuns = running && handTransition->direction == HandTransitionAnimation::Direction::toBreak;

    // 14. Hand ended after a payout: the seats slide out one after another.
    bool handEndedAfterPayout = false;
    if (state.handPhase == "waiting" && lastHandPhase != "waiting" && lastPayoutActive) {
        handEndedAfterPayout = true;
        forcePotHideUntilNextHand = true;
        for (auto& [id, seat] : seatAnims) seat.payoutDeltaValue.reset(), seat.payoutDeltaStart.reset();
        if (!toBreakRuns) {
            int place = 0;
            for (auto& [id, seat] : seatAnims) {
                if (!seat.lastVisible) continue;
                const auto direction = !landscape && seat.lastVisibleIndex % 2 != 0 ? SlideOutDirection::right
                                                                                    : SlideOutDirection::left;
                seat.seatExit = SlideOutLeftAnimation{now, 0.5, 0.2 * place++, direction};
            }
        }
    }
    // 15. "idle" clears the hide, so the next hand always shows its pot.
    if (state.handPhase != "waiting") forcePotHideUntilNextHand = false;

    // 16, 17. Pot bar.
    const bool barVisible = potBarShouldShow(state, now);
    const float drop = state.sportsMode && width > height ? 240.0f : 0.0f;
    if (barVisible != lastPotBarVisible) {
        potBarTransition = PotBarTransitionAnimation{
            now, barVisible ? PotBarTransitionAnimation::Kind::entering : PotBarTransitionAnimation::Kind::exiting, drop};
        lastPotBarVisible = barVisible;
        if (barVisible || drop == 0) sportsPotExitState.reset();
        else sportsPotExitState = sportsPotLiveState;
    }
    if (barVisible && drop > 0) sportsPotLiveState = state;

    // 18. VPIP popup.
    if (state.showVpip != lastShowVpip) {
        statsPopupTransition = StatsPopupTransitionAnimation{
            now, state.showVpip ? StatsPopupTransitionAnimation::Kind::entering : StatsPopupTransitionAnimation::Kind::exiting};
        lastShowVpip = state.showVpip;
    }

    // 19, 20.
    updateFinalResults(state, landscape, now);
    updateBreakBookends(state, now);

    // 21. Starting Soon.
    if (state.startingSoon != lastStartingSoonUp) {
        if (state.startingSoon) startingSoonShownAt = now, startingSoonHiddenAt.reset();
        else startingSoonShownAt.reset(), startingSoonHiddenAt = now;
        lastStartingSoonUp = state.startingSoon;
    }

    // 22, 23, 24. Outs, run it twice, heartbeat.
    feedOutsAndSounds(state, landscape, now);

    // 26. Knockout jingle.
    if (landscape) checkKnockoutJingle(state, now);

    // 27. Pot count-up.
    if (state.pot > 0) lastNonZeroPot = state.pot;
    if (state.pot != lastPot) {
        if (toLiveRuns) {
            potAnim.reset();
            lastPot = state.pot;
        } else {
            const double shown = potAnim ? potAnim->value(now) : lastPot;
            potAnim = ScalarAnimation{shown, state.pot, now, 0.6, 0, AnimationCurve::easeOut};
            if (state.pot > lastPot)
                if (auto* halloween = dynamic_cast<HalloweenDecor*>(decorForSkin(state.skin)))
                    halloween->potGrewAt = now;
            lastPot = state.pot;
            core::PerfMetrics::increment("overlay.animation.potCountUp");
        }
    }

    // 28. Board.
    updateBoard(state, toLiveRuns, toBreakRuns, width > height, now);

    // 29 to 32. The seat rail and every seat's record.
    updateSeats(state, now, width, height, toLiveRuns, toBreakRuns, handEndedAfterPayout);
    // 33. Entrances wait for seats that are leaving or moving.
    if (holdsEntrancesForRail) releaseRailEntrances(now);

    // 34. Payout flag.
    const bool payoutNow = std::any_of(state.seats.begin(), state.seats.end(),
                                       [](const SeatInfo& s) { return s.payoutDelta && *s.payoutDelta != 0; });
    if (payoutNow) lastPayoutActive = true;
    else if (handEndedAfterPayout) lastPayoutActive = false;

    // 35. Board greying.
    updateBoardGrey(state, lastPayoutActive || state.handPhase == "showdown", now);

    // 36. (The rail count and ids are kept by the seat stage.)
    lastHandPhase = state.handPhase;
}

void Animator::updateFinalResults(const RenderState& state, bool landscape, double now) {
    if (state.endNight) finalResultsCard = state.endNight;
    bool handInProgress = isLivePhase(state.handPhase);
    if (!handInProgress)
        handInProgress = std::any_of(state.seats.begin(), state.seats.end(),
                                     [](const SeatInfo& s) { return s.inHand && anyCard(s.cards); });
    const bool observedBefore = finalResults.observedAny;
    finalResults.observedAny = true;
    const bool present = state.endNight.has_value();
    if (present || handInProgress) finalResults.nightOver = present;
    if (present == finalResults.resultsUp) return;
    finalResults.resultsUp = present;
    if (!present) {
        endNightShownAt.reset();
        endNightHiddenAt = now;
        return;
    }
    // Results already up when the overlay started skip their entrance.
    endNightShownAt = observedBefore ? now : now - 60;
    endNightHiddenAt.reset();
    if (!observedBefore || !landscape || !state.handTransitionEnabled || !(state.handTransitionVolume > 0.001f)) return;
    if (links.adBreakLevel && links.adBreakLevel() > 0.01) return;
    if (!links.playHandTransition) return;
    const double shift = links.programShiftSeconds ? links.programShiftSeconds() : 0;
    const double at = (links.absoluteNow ? links.absoluteNow() : now) + shift;
    links.playHandTransition(HandTransitionAnimation::Direction::toBreak, std::nullopt, state.handTransitionVolume, at);
}

void Animator::updateBreakBookends(const RenderState& state, double now) {
    auto hideHighlights = [&] {
        highlightsShownAt.reset();
        highlightsHiddenAt = now;
        lastBreakHighlightsActive = false;
    };
    bool bookendOn = false;
    if (finalResults.resultsUp) {
        if (lastBreakHighlightsActive) hideHighlights();
    } else {
        bookendOn = state.breakBookendActive && !finalResults.nightOver;
        if (state.breakHighlightsActive) {
            const bool shouldShow = !finalResults.nightOver;
            if (shouldShow != lastBreakHighlightsActive) {
                if (shouldShow) {
                    highlightsShownAt = now;
                    highlightsHiddenAt.reset();
                    lastBreakHighlightsActive = true;
                } else {
                    hideHighlights();
                }
            }
        } else if (lastBreakHighlightsActive) {
            hideHighlights();
        }
    }
    if (bookendOn != lastBreakBookendActive) {
        if (bookendOn) bookendShownAt = now;
        else bookendShownAt.reset();
        lastBreakBookendActive = bookendOn;
    }
}

void Animator::feedOutsAndSounds(const RenderState& state, bool landscape, double now) {
    const bool active = isLivePhase(state.handPhase);
    feedOutsTimeline(state, now, outsTimeline);

    for (const auto& hit : outsTimeline.takeNewHits()) {
        if (!landscape) continue;
        if (links.playSting) links.playSting("OutsHit", hit.at - now, state.handTransitionVolume);
        logLine("[OutsHit] seat " + std::to_string(hit.seatId) + " hit " + hit.card + ": boom + shake");
    }

    if (state.runItTwice && active) {
        if (landscape && !lastRunItTwiceOn) {
            if (links.playSting) links.playSting("RunItTwice", 0, state.handTransitionVolume);
            logLine("[RunItTwice] chosen: switch sound");
        }
        lastRunItTwiceOn = true;
    } else {
        lastRunItTwiceOn = false;
    }

    const auto changes = outsTimeline.takeHeartbeatChanges();
    if (!changes.empty()) {
        if (changes.back().on) equityMoments.heartbeatSince = changes.back().at;
        else equityMoments.heartbeatSince.reset();
    }
}

void Animator::updateBoard(const RenderState& state, bool toLiveRuns, bool toBreakRuns, bool wide, double now) {
    const int n = countCards(state.board);
    const int m = countCards(lastBoard);
    const bool transitionRuns = toLiveRuns || toBreakRuns;
    if (m < n) {
        const bool together = n > 2 && (lastBoard.empty() || lastBoard[0].empty());
        int popped = 0;
        for (int i = 0; i < int(state.board.size()); ++i) {
            const bool wasEmpty = i >= int(lastBoard.size()) || lastBoard[i].empty();
            if (!wasEmpty || state.board[i].empty()) continue;
            if (!transitionRuns) {
                const double delay = together && i <= 2 ? 0.12 * popped : 0;
                boardCardFlips[i] = CardFlipAnimation{now + delay, 0.4, CardFlipAnimation::Kind::popIn};
                ++popped;
            }
            core::PerfMetrics::increment("overlay.animation.boardCardFlip");
        }
    } else if (n == 0 && m >= 1) {
        boardCardFlips.clear();
        boardBulkFlips.clear();
        latchedBoardForBulk = lastBoards.size() >= 2 ? mergedBoard(lastBoards) : lastBoard;
        if (toBreakRuns || (state.sportsMode && wide)) latchedBoardForBulk.clear();
        for (int j = 0; j < int(latchedBoardForBulk.size()); ++j) {
            if (latchedBoardForBulk[j].empty()) continue;
            boardBulkFlips[j] = BoardBulkFlipAnimation{now, j, 0.5, BoardBulkFlipAnimation::Direction::riverFirst};
            core::PerfMetrics::increment("overlay.animation.boardBulkFlipOut");
        }
    }
    lastBoard = state.board;
    lastBoards = state.boards;
}

void Animator::updateBoardGrey(const RenderState& state, bool resultPhase, double now) {
    const bool two = state.drawsTwoBoards();
    const int slots = two ? 10 : 5;
    const int shared = int(state.ritSharedCardCount());
    // The time the last board card flip ends: greying waits for it.
    double flipsEnd = now;
    for (const auto& [slot, flip] : boardCardFlips) flipsEnd = std::max(flipsEnd, flip.startTime + flip.duration);

    for (int k = 0; k < slots; ++k) {
        const int boardIndex = k / 5, index = k % 5;
        const std::vector<std::string>* board = nullptr;
        if (two) board = boardIndex < int(state.boards.size()) ? &state.boards[boardIndex] : nullptr;
        else board = &state.board;
        const std::string card = board && index < int(board->size()) ? upper((*board)[index]) : "";
        std::vector<std::string> inPlay;
        if (index < shared) {
            for (const auto& list : state.boardCardsInPlay) inPlay.insert(inPlay.end(), list.begin(), list.end());
        } else if (boardIndex < int(state.boardCardsInPlay.size())) {
            inPlay = state.boardCardsInPlay[boardIndex];
        }
        for (auto& c : inPlay) c = upper(c);
        const bool dead = resultPhase && !card.empty() && !inPlay.empty() &&
                          std::find(inPlay.begin(), inPlay.end(), card) == inPlay.end();
        const float target = dead ? 1.0f : 0.0f;
        auto it = boardGrey.find(k);
        if (it == boardGrey.end()) {
            if (dead) boardGrey[k] = DeadnessAnim{0, 1, std::max(flipsEnd, now)};
            continue;
        }
        if (it->second.target != target) it->second = DeadnessAnim{it->second.value(now), target, now};
    }
    std::erase_if(boardGrey, [&](const auto& item) {
        return item.first >= slots || (item.second.target == 0 && item.second.value(now) <= 0.001f);
    });
}
