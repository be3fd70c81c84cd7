// Snapshot application: each snapshot, in order and with stale ones dropped,
// is copied into the published state member by member, each written only
// when it changes, while card reading is re-aimed on the way.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <sstream>

#include "cameras/phone/controls/phone_stream_capture.h"
#include "cameras/usb/webcams/usb_camera_manager.h"
#include "core/game/game_link_settings.h"
#include "core/game/game_snapshot.h"
#include "core/game/game_state_manager.h"
#include "core/game/json_document.h"
#include "core/services/config_manager.h"
#include "core/services/core_services_perf_metrics.h"
#include "core/services/log.h"
#include "features/card_check/card_check_services.h"
#include "features/scenes/seat_assignment_manager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "video/compositor/overlay_view_model.h"
#include "video/recording/hand_marker_writer.h"
#include "vision/detector/card_detection_manager.h"
#include "vision/glint/glint_hand_context.h"

namespace {

using Cards = std::vector<std::string>;

bool isLive(const std::string& phase) { return phase == "active" || phase == "gather_cards"; }

bool hasCard(const Seat& seat) {
    return seat.cards && std::any_of(seat.cards->begin(), seat.cards->end(), [](const auto& c) { return !c.empty(); });
}

std::string upper(std::string code) {
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
    return code;
}

std::int64_t cardCount(const std::vector<Cards>& boards) {
    std::int64_t total = 0;
    for (const auto& b : boards) total += static_cast<std::int64_t>(b.size());
    return total;
}

// A float as the logs write it: shortest round trip, with ".0" when whole.
std::string decimal(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find_first_of(".einf") == std::string::npos) text += ".0";
    return text;
}

template <class V>
std::map<std::int64_t, V> bySeatNumber(const std::map<std::string, V>& source) {
    std::map<std::int64_t, V> result;
    for (const auto& [key, value] : source) {
        if (auto seat = game_link::parseDecimalInteger(key)) result[*seat] = value;
    }
    return result;
}

template <class M>
std::string describe(const M& map) {
    std::ostringstream text;
    text << "[";
    bool first = true;
    for (const auto& [key, value] : map) {
        text << (first ? "" : ", ") << key << ": " << decimal(value);
        first = false;
    }
    text << "]";
    return text.str();
}

std::string wholeNumber(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

double uptimeSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void laterHandler(const std::string& what, Log::Level level = Log::Level::debug) {
    Log::write(Log::game, " GameStateManager: " + what + " — not available yet, skipped", level);
}

std::string& lastPotLogKey() {
    static std::string key;
    return key;
}

KnownHoleCardSets knownHoleCards(const std::vector<Seat>& seats) {
    KnownHoleCardSets sets;
    for (const auto& seat : seats) {
        std::set<std::string> cards;
        if (seat.cards) {
            for (const auto& c : *seat.cards)
                if (!c.empty()) cards.insert(upper(c));
        }
        if (cards.empty()) continue;
        if (seat.inHand.value_or(true)) {
            sets.inHand.push_back(std::move(cards));
        } else {
            sets.folded.push_back(std::move(cards));
        }
    }
    return sets;
}

RunItTwiceCall callFrom(const std::optional<std::string>& onAir) {
    if (onAir == "run1") return RunItTwiceCall::makeRun(1);
    if (onAir == "run2") return RunItTwiceCall::makeRun(2);
    if (onAir == "question") return {RunItTwiceCall::question, 0};
    if (onAir == "once") return {RunItTwiceCall::once, 0};
    return {};
}

std::string optionalText(std::optional<std::int64_t> seat) {
    return seat ? "Optional(" + std::to_string(*seat) + ")" : "nil";
}

}  // namespace

void GameStateManager::applySnapshotMessage(std::string_view text, const JsonDocument& document) {
    // The card-check page, when shown, fetches its own copy.
    platform::dispatch::DispatchQueue::main().async([] {
        auto& page = CardCheckDisplayState::shared();
        if (!page.isOn.get()) return;
        if (page.inFlight) {
            page.refetchWhenDone = true;
        } else {
            page.fetchSnapshot();
        }
    });

    auto decoded = GameSnapshot::decode(document);
    if (!decoded) {
        Log::write(Log::game, " GameStateManager: Parse error - " + decoded.error().message, Log::Level::info);
        return;
    }
    const GameSnapshot& snapshot = *decoded;

    // Ordering, by state version or else by the top-level time stamp (read
    // from the same document, never from text inside the snapshot's values).
    if (snapshot.stateVersion) {
        const std::int64_t v = *snapshot.stateVersion;
        if (v < lastStateVersion) {
            if (options_.settings.latencyTrace) {
                Log::write(Log::general,
                           "[STALE-SNAP] dropped out-of-order state_version " + std::to_string(v) + " < " +
                               std::to_string(lastStateVersion) + " action_on=" + optionalText(snapshot.actionOn),
                           Log::Level::default_);
            }
            core::PerfMetrics::increment("overlay.snapshot.staleDropped", 1);
            return;
        }
        lastStateVersion = v;
    } else if (auto ts = readSnapshotHeader(document).ts) {
        const double d = lastSnapshotTs - *ts;
        if (d > 0 && d < 30.0) {
            if (options_.settings.latencyTrace) {
                char line[160];
                std::snprintf(line, sizeof line, "[STALE-SNAP] dropped out-of-order ts older by %.0fms action_on=%s",
                              d * 1000, optionalText(snapshot.actionOn).c_str());
                Log::write(Log::general, line, Log::Level::default_);
            }
            core::PerfMetrics::increment("overlay.snapshot.staleDropped", 1);
            return;
        }
        lastSnapshotTs = *ts;
    }
    (void)text;
    core::PerfMetrics::increment("overlay.snapshot.received", 1);
    core::PerfMetrics::heartbeat("overlay.snapshot");
    applySnapshot(snapshot, text);
}

void GameStateManager::applySnapshot(const GameSnapshot& s, std::string_view) {
    auto& detection = CardDetectionManager::shared();
    const std::string phaseForCards = s.handPhase.value_or(handPhase.get());

    // 1, 2: the Glint token and seat generations.
    glintHandToken.setIfChanged(s.glintHandToken);
    glintSeatGenerations.setIfChanged(s.glintSeatGenerations ? bySeatNumber(*s.glintSeatGenerations)
                                                              : std::map<std::int64_t, std::int64_t>{});
    // 3: the seat count, 2 to 10.
    if (s.numSeats && *s.numSeats >= 2 && *s.numSeats <= 10) numSeats.setIfChanged(*s.numSeats);

    // 4: seats without a name are left out; cards undone mid-hand re-arm the seat's webcam.
    if (s.seats) {
        std::vector<Seat> filtered;
        filtered.reserve(s.seats->size());
        for (const auto& seat : *s.seats)
            if (seat.name && !seat.name->empty()) filtered.push_back(seat);
        const auto published = seats.get();
        if (filtered != published) {
            if (isLive(phaseForCards)) {
                for (const auto& before : published) {
                    if (!hasCard(before)) continue;
                    auto now = std::find_if(filtered.begin(), filtered.end(),
                                            [&](const Seat& seat) { return seat.seatId == before.seatId; });
                    if (now != filtered.end() && !hasCard(*now)) {
                        USBCameraManager::shared().rearmSeatAfterCardUndo(before.seatId);
                    }
                }
            }
            knownHoleCardSets() = knownHoleCards(filtered);
            seats.set(std::move(filtered));
        } else {
            knownHoleCardSets() = knownHoleCards(filtered);
        }
    }

    // 5: the board; a shrinking board mid-hand re-arms the board scan.
    if (s.board) {
        const auto before = board.get();
        const auto o = static_cast<std::int64_t>(before.size());
        const auto n = static_cast<std::int64_t>(s.board->size());
        if (n < o && isLive(phaseForCards)) {
            detection.rearmBoardScan("board went " + std::to_string(o) + " → " + std::to_string(n) +
                                     " cards mid-hand");
        }
        // Views animate a growing board themselves when they see it.
        if (*s.board != before) board.set(*s.board);
        const std::int64_t total = cardCount(boards.get());
        if (total != o || n != o) detection.updateStreet(street.get(), total);
    }

    // 6: impossible reads, while training data is collected.
    if (ConfigManager::trainingDataCaptureSwitch()) reportConflictingReads(s.handNumber);

    // 7 to 10: pot, bet, board-cards-due and the action seat.
    if (s.pot) pot.setIfChanged(*s.pot);
    if (s.currentBet) currentBet.setIfChanged(*s.currentBet);
    detection.setBoardCardsDue(s.boardScanNeeded.has_value());
    applyActionSeat(s.actionOn);

    // 11, 12: street and dealer.
    if (s.street && *s.street != street.get()) {
        street.set(*s.street);
        detection.updateStreet(*s.street, cardCount(boards.get()));
    }
    dealerSeat.setIfChanged(s.button);

    // 13: the leaderboard flag.
    if (s.showLeaderboard && showLeaderboard.setIfChanged(*s.showLeaderboard)) {
        if (*s.showLeaderboard && leaderboard.get().empty()) laterHandler("leaderboard fetch", Log::Level::info);
    }

    // 14 to 16: outs, side games and stats cards.
    if (outs != s.outs) outs = s.outs;
    if (s.hasSideGames()) {
        auto merged = mergeSideGames(sideGames, s);
        if (merged != sideGames) sideGames = std::move(merged);
    }
    if (s.statsCards) statsCards.setIfChanged(s.statsCards);

    // 17: the stats block, only with auto_stats_cards.
    if (s.autoStatsCards) applyStatsBlock(s);

    // 18 to 20: blinds, currency and game mode.
    if (s.blinds) {
        if (s.blinds->smallBlind) smallBlind.setIfChanged(*s.blinds->smallBlind);
        if (s.blinds->bigBlind) bigBlind.setIfChanged(*s.blinds->bigBlind);
        if (s.blinds->ante) ante.setIfChanged(*s.blinds->ante);
    }
    if (s.currency) currency.setIfChanged(*s.currency);
    if (s.gameMode && gameMode.setIfChanged(*s.gameMode)) detection.setGameMode(*s.gameMode);

    // 21: run it twice; an absent block resets it.
    {
        const bool active = s.runItTwice && s.runItTwice->active;
        const std::int64_t shared = s.runItTwice ? s.runItTwice->sharedCount : 0;
        if (active != runItTwice.get() || shared != runItTwiceSharedCount.get()) {
            runItTwice.set(active);
            runItTwiceSharedCount.set(shared);
            detection.setRunItTwice(active, shared);
        }
        runItTwiceCall.setIfChanged(callFrom(s.runItTwice ? s.runItTwice->onAir : std::nullopt));
    }

    // 22: the tournament; an absent block is the empty tournament.
    tournament.setIfChanged(s.tournament.value_or(TournamentInfo{}));
    laterHandler("tournament chrome and level alerts");

    // 23: bomb pot.
    isBombPot.setIfChanged(s.isBombPot.value_or(false));
    bombPotAmount.setIfChanged(s.bombPotAmount.value_or(0));

    // 24: every board, and the run-out step.
    if (s.boards) {
        if (boards.setIfChanged(*s.boards)) detection.updateStreet(street.get(), cardCount(*s.boards));
        if (s.runoutStep) detection.setRunoutStep(*s.boards, *s.runoutStep);
    }

    // 25: player results, rewritten only when a count or a profit changes.
    if (s.playerProfits) {
        std::vector<PlayerProfitEntry> entries;
        entries.reserve(s.playerProfits->size());
        for (const auto& [name, entry] : *s.playerProfits) entries.push_back(entry);
        const auto published = playerProfitEntries.get();
        bool changed = entries.size() != published.size();
        for (std::size_t i = 0; !changed && i < entries.size(); ++i) changed = entries[i].profit != published[i].profit;
        if (changed) playerProfitEntries.set(std::move(entries));
    }

    // 26, 27: session VPIP and the hand number.
    if (s.sessionVpip && !s.sessionVpip->empty()) laterHandler("session VPIP");
    if (s.handNumber) lastHandNumber = *s.handNumber;

    // 28: the hand context of the archives.
    MisreadCaseUploader::noteHand(s.handNumber, s.handPhase);
    {
        GlintBlockedReads::SeatCards cardsBySeat;
        if (s.seats) {
            for (const auto& seat : *s.seats)
                if (seat.cards) cardsBySeat[seat.seatId] = *seat.cards;
        }
        GlintBlockedReads::shared().noteHand(s.handNumber, s.handPhase, std::move(cardsBySeat));
    }
    if (WebcamFrameCapture::shared().enabled) {
        WebcamFrameCapture::shared().noteHand(s.handNumber, s.handPhase,
                                              SeatAssignmentManager::shared().seatToWebcam.get(), uptimeSeconds());
    }
    if (PhoneStreamCapture::shared().enabled) {
        std::optional<std::int64_t> scene;
        if (auto model = OverlayViewModel::current()) scene = model->sceneOnProgram();
        PhoneStreamCapture::shared().noteHand(s.handNumber, s.handPhase, scene, uptimeSeconds());
    }

    // 29: the hand phase, gather mode and the hand markers.
    if (s.handPhase) {
        const std::string old = handPhase.get();
        handPhase.setIfChanged(*s.handPhase);
        detection.setHandPhase(*s.handPhase);
        switchGatherMode(old, *s.handPhase, s.street);
        lastStreet = s.street.value_or("preflop");
        HandMarkerWriter::shared().noteSnapshot(*s.handPhase, s.handNumber.value_or(lastHandNumber), s);
    }

    // 30: payouts.
    if (s.payoutApplied) applyPayouts(s);

    // 32: the pot line, when pot, board size or blinds changed.
    const std::string key = decimal(pot.get()) + "-" + std::to_string(board.get().size()) + "-" +
                            decimal(smallBlind.get()) + "-" + decimal(bigBlind.get());
    if (key != lastPotLogKey()) {
        lastPotLogKey() = key;
        Log::write(Log::game,
                   " GameStateManager: pot=" + decimal(pot.get()) + ", board=" + std::to_string(board.get().size()) +
                       " cards, blinds=" + decimal(smallBlind.get()) + "/" + decimal(bigBlind.get()),
                   Log::Level::info);
    }
}

void GameStateManager::applyStatsBlock(const GameSnapshot& s) {
    // a: the end of the night.
    const auto before = endNight.get();
    if (s.endNight != before) {
        endNight.set(s.endNight);
        if (!before && s.endNight) {
            bhNightOver = true;
            CardReadReceipts::shared().auditNight();
            WebcamFrameCapture::shared().closeNight();
            PhoneStreamCapture::shared().closeNight();
            laterHandler("break-highlights bookend and reel stop", Log::Level::info);
        }
        laterHandler(std::string("end-of-night curtain ") + (s.endNight ? "up" : "down"), Log::Level::info);
    }
    // b: the ad break.
    if (s.adBreak) laterHandler("ad break");
    // c to f: the stats-card settings.
    autoStatsCards.setIfChanged(*s.autoStatsCards);
    std::vector<std::string> active;
    if (s.activeStatsCards) {
        active = *s.activeStatsCards;
    } else if (s.activeStatsCard) {
        active = {*s.activeStatsCard};
    }
    activeStatsCards.setIfChanged(std::move(active));
    lockedStatsCards.setIfChanged(s.lockedStatsCards
                                      ? std::set<std::string>(s.lockedStatsCards->begin(), s.lockedStatsCards->end())
                                      : defaultLockedStatsCards());
    statsLayout.setIfChanged(s.statsLayout);
}

void GameStateManager::applyPayouts(const GameSnapshot& s) {
    const bool was = payoutApplied.get();
    const bool now = *s.payoutApplied;
    if (now != was) payoutApplied.set(now);
    if (now && !was && s.payoutDeltas) {
        auto deltas = bySeatNumber(*s.payoutDeltas);
        payoutDeltas.set(deltas);
        Log::write(Log::game, " Payout applied: " + describe(deltas), Log::Level::info);
        std::vector<double> negative;
        for (const auto& [seat, delta] : deltas)
            if (delta < 0) negative.push_back(delta);
        // Compared as whole numbers; kept in floating point so no value overflows.
        const auto truncated = [](double v) { return std::trunc(v); };
        if (negative.size() >= 2 && std::all_of(negative.begin(), negative.end(), [&](double v) {
                return truncated(v) == truncated(negative.front());
            })) {
            Log::write(Log::game,
                       "⚠ PAYOUT ANOMALY: " + std::to_string(negative.size()) + " seats share identical negative delta " +
                           wholeNumber(truncated(negative.front())) +
                           " | raw snapshot deltas=" + describe(*s.payoutDeltas),
                       Log::Level::info);
        }
    }
    if (now) {
        std::vector<Cards> inPlay;
        if (s.boardCardsInPlay) {
            for (const auto& list : *s.boardCardsInPlay) {
                Cards upperCased;
                for (const auto& code : list) upperCased.push_back(upper(code));
                inPlay.push_back(std::move(upperCased));
            }
        }
        boardCardsInPlay.setIfChanged(std::move(inPlay));
    } else {
        if (was) payoutDeltas.set({});
        if (!boardCardsInPlay.get().empty()) boardCardsInPlay.set({});
    }
}
