#include "core/model/render_state_builder.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "overlay/engine/format_amount.h"
#include "overlay/moments/card_order.h"
#include "overlay/moments/equity_podium.h"
#include "overlay/viewbased/game_state_snapshot.h"

namespace {

constexpr double correctionLabelSeconds = 10;
constexpr double correctionForgetSeconds = 600;
constexpr std::size_t correctionTableLimit = 64;

// ASCII only, as the C locale's toupper: codes and action words are ASCII.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// When each stack-count correction was first seen, on the steady clock, so the
// ten-second label is not stretched or cut by a change of the wall clock.
struct RecountMemory {
    std::mutex recountFirstSeenLock;
    std::map<std::string, double> recountFirstSeen;

    static RecountMemory& shared() {
        static RecountMemory memory;
        return memory;
    }

    double firstSeen(const std::string& key, double now) {
        std::lock_guard lock(recountFirstSeenLock);
        auto [it, inserted] = recountFirstSeen.try_emplace(key, now);
        const double first = it->second;
        if (recountFirstSeen.size() > correctionTableLimit) {
            std::erase_if(recountFirstSeen, [now](const auto& entry) { return !(now - entry.second < correctionForgetSeconds); });
        }
        return first;
    }
};

std::string shortestDecimal(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

bool startsAsBetRaiseOrCall(const std::string& action) {
    if (action.starts_with("BET ") || action.starts_with("RAISE") || action.starts_with("CALL")) return true;
    // "^[0-9]+-BET"
    std::size_t digits = 0;
    while (digits < action.size() && std::isdigit(static_cast<unsigned char>(action[digits]))) ++digits;
    return digits > 0 && action.compare(digits, 4, "-BET") == 0;
}

std::string actionLabel(const SeatInfo& seat, double effectiveBet, double steadyNow) {
    const std::string action = upper(seat.lastAction);
    std::string label = seat.lastAction;
    if (!action.starts_with("STRADDLE") && seat.inHand && !seat.cards.empty() && seat.stack > 0) {
        const double toCall = std::min(seat.stack, effectiveBet - seat.betThisRound);
        if (toCall > 0 && (action.empty() || (seat.betThisRound > 0 && startsAsBetRaiseOrCall(action)))) {
            label = formatAmountCompact(toCall) + " TO CALL";
        }
    }
    if (seat.inHand && seat.recountAt && seat.recountTo && *seat.recountTo > 0) {
        const std::string key = std::to_string(seat.seatId) + "@" + shortestDecimal(*seat.recountAt);
        const double age = steadyNow - RecountMemory::shared().firstSeen(key, steadyNow);
        if (age >= 0 && age < correctionLabelSeconds) label = "CORRECTED " + formatAmountCompact(*seat.recountTo);
    }
    return label;
}

}  // namespace

SeatInfo seatInfoFromSeat(const Seat& seat) {
    SeatInfo info;
    info.seatId = seat.seatId;
    info.name = seat.name.value_or("");
    info.stack = seat.stack.value_or(0);
    info.inHand = seat.inHand.value_or(false);
    if (seat.cards) {
        info.cards = *seat.cards;
        sortCardsAsAired(info.cards);
    }
    if (seat.cardsInPlay) {
        info.cardsInPlay.emplace();
        for (const auto& code : *seat.cardsInPlay) info.cardsInPlay->insert(upper(code));
    }
    info.betThisRound = seat.betThisRound.value_or(0);
    info.winPercentage = seat.winPercentage.value_or(0);
    if (seat.winPercentageBoards && seat.winPercentageBoards->size() == 2) info.winPercentageBoards = seat.winPercentageBoards;
    info.lastAction = seat.lastAction.value_or("");
    info.position = seat.position.value_or("");
    info.displayAction = info.lastAction;
    if (seat.countCorrected) {
        info.recountAt = seat.countCorrected->at;
        info.recountTo = seat.countCorrected->to;
    }
    info.isAllIn = upper(info.lastAction).find("ALL IN") != std::string::npos ||
                   (info.stack == 0 && info.inHand && !info.cards.empty());
    return info;
}

namespace {

// A hole card's code, upper-cased, as one integer: real codes are two or
// three letters. Longer text (never a card) keeps its own strings.
struct CardCodeKey {
    std::uint64_t packed = 0;
    bool fits = false;
};

CardCodeKey cardCodeKey(std::string_view code) {
    CardCodeKey key;
    if (code.size() > sizeof key.packed) return key;
    for (char c : code) key.packed = key.packed << 8 | static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    key.packed |= std::uint64_t{code.size()} << 60;  // "A" and "\0A" stay apart
    key.fits = code.size() < 8;
    return key;
}

}  // namespace

void markDuplicateHoleCards(std::vector<SeatInfo>& seats) {
    // Every live hole card once per holder, sorted, so a duplicate is a
    // neighbour; no per-frame tree of strings.
    std::vector<std::uint64_t> live;
    std::vector<std::string> liveLong;
    for (const auto& seat : seats) {
        if (!seat.inHand) continue;
        for (const auto& code : seat.cards) {
            if (code.empty()) continue;
            const auto key = cardCodeKey(code);
            if (key.fits) {
                live.push_back(key.packed);
            } else {
                liveLong.push_back(upper(code));
            }
        }
    }
    std::sort(live.begin(), live.end());
    std::sort(liveLong.begin(), liveLong.end());
    const auto heldTwice = [&](const std::string& code) {
        const auto key = cardCodeKey(code);
        if (key.fits) {
            const auto [first, last] = std::equal_range(live.begin(), live.end(), key.packed);
            return last - first > 1;
        }
        const auto [first, last] = std::equal_range(liveLong.begin(), liveLong.end(), upper(code));
        return last - first > 1;
    };
    for (auto& seat : seats) {
        std::set<std::string> duplicates;
        if (seat.inHand) {
            for (const auto& code : seat.cards) {
                if (!code.empty() && heldTwice(code)) duplicates.insert(upper(code));
            }
        }
        if (duplicates != seat.duplicateHoleCards) seat.duplicateHoleCards = std::move(duplicates);
    }
}

RenderState buildRenderState(const GameStateSnapshot& snap, RenderClockReading now) {
    RenderState state;
    for (const auto& perBoard : snap.boardCardsInPlay) {
        auto& out = state.boardCardsInPlay.emplace_back();
        for (const auto& code : perBoard) out.push_back(upper(code));
    }

    state.seats.reserve(snap.seats.size());
    for (const auto& seat : snap.seats) state.seats.push_back(seatInfoFromSeat(seat));

    if (snap.payoutApplied) {
        for (auto& seat : state.seats) {
            auto it = snap.payoutDeltas.find(seat.seatId);
            if (it != snap.payoutDeltas.end() && it->second != 0) seat.payoutDelta = it->second;
        }
    }

    double largestBet = 0;
    for (const auto& seat : state.seats) {
        if (seat.inHand) largestBet = std::max(largestBet, seat.betThisRound);
    }
    const double effectiveBet = largestBet == 0 ? 0 : std::max(snap.currentBet, largestBet);
    state.currentBet = effectiveBet;

    for (auto& seat : state.seats) seat.displayAction = actionLabel(seat, effectiveBet, now.steady);
    markDuplicateHoleCards(state.seats);
    const bool live = snap.handPhase != "waiting" && snap.handPhase != "idle";
    for (auto& seat : state.seats) seat.handIsLive = live;

    const auto whole = EquityRanking::podium(state.seats);
    state.goldEquitySeats = whole.gold;
    state.secondEquitySeat = whole.second;
    if (auto perBoard = EquityRanking::boardPodiums(state.seats)) {
        state.goldEquitySeatBoards = {(*perBoard)[0].gold, (*perBoard)[1].gold};
        state.secondEquitySeatBoards = {(*perBoard)[0].second, (*perBoard)[1].second};
    }

    state.pot = snap.pot;
    state.smallBlind = snap.smallBlind;
    state.bigBlind = snap.bigBlind;
    state.ante = snap.ante;
    state.bombPotAmount = snap.bombPotAmount;
    state.board = snap.board;
    state.boards = snap.boards;
    state.gameMode = snap.gameMode;
    state.currency = snap.currency;
    state.runItTwice = snap.runItTwice;
    state.ritSharedCount = snap.runItTwiceSharedCount;
    state.ritCall = snap.runItTwiceCall;
    state.handPhase = snap.handPhase;
    state.actionOnSeat = snap.actionOn;
    state.dealerSeat = snap.dealerSeat;
    state.showVpip = snap.showVpip;
    state.vpipData = snap.vpipData;
    state.autoStatsCards = snap.autoStatsCards;
    state.lockedStatsCards = snap.lockedStatsCards;
    state.activeStatsCards = snap.activeStatsCards;
    if (snap.statsCards) state.storedStats.box = StatsStorage::make(*snap.statsCards);
    state.statsLayout = snap.statsLayout;
    state.endNight = snap.endNight;
    state.handNumber = snap.handNumber;
    state.outs = snap.outs;
    state.sideGames = snap.sideGames;

    const TournamentInfo& t = snap.tournament;
    state.tournamentEnabled = t.enabled;
    state.tournamentName = t.name;
    state.tournamentKind = t.kind;
    state.tournamentFormat = t.format;
    state.tournamentBounty = t.bounty;
    state.tournamentBuyIn = t.buyIn;
    state.tournamentCompleted = t.completed;
    state.tournamentStructureExhausted = t.structureExhausted;
    state.tournamentLevel = t.level;
    state.tournamentSmallBlind = t.smallBlind;
    state.tournamentBigBlind = t.bigBlind;
    state.tournamentAnte = t.ante;
    state.tournamentIsBreak = t.isBreak;
    state.tournamentLevelEndsAt = t.levelEndsAt > 0 ? t.levelEndsAt - referenceEpochOffset : 0;
    state.tournamentPaused = t.paused;
    state.tournamentRemainingAtPause = t.remaining;
    state.tournamentPlayersRemaining = t.playersRemaining;
    state.tournamentPlayersStart = t.playersStart;
    state.tournamentAverageStack = t.averageStack;
    state.tournamentHasNext = t.next.has_value();
    state.tournamentNextSmallBlind = t.next ? t.next->smallBlind : 0;
    state.tournamentNextBigBlind = t.next ? t.next->bigBlind : 0;
    state.tournamentNextIsBreak = t.next && t.next->isBreak;
    state.tournamentPrizePool = t.prizePool;
    state.tournamentPlaces = t.places;
    state.tournamentCashOuts = t.cashOuts;
    state.tournamentBubbleBurst = t.bubbleBurst;

    state.publishedAt = now.reference;
    return state;
}

RenderState RenderState::build(const GameStateSnapshot& snapshot) {
    return buildRenderState(snapshot, RenderClockReading::now());
}

std::size_t recountFirstSeenCountForTesting() {
    auto& memory = RecountMemory::shared();
    std::lock_guard lock(memory.recountFirstSeenLock);
    return memory.recountFirstSeen.size();
}

void resetRecountFirstSeenForTesting() {
    auto& memory = RecountMemory::shared();
    std::lock_guard lock(memory.recountFirstSeenLock);
    memory.recountFirstSeen.clear();
}
