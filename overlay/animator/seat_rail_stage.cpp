// The seat stage of the frame step: which seats stand on the rail, and each
// seat's record, so every change of a seat plays as an animation.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "overlay/animator/action_trace.h"
#include "overlay/animator/animator_state.h"
#include "overlay/animator/rail_seats.h"

namespace {

std::string upper(std::string text) {
    for (auto& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

int nonEmpty(const std::vector<std::string>& cards) {
    return int(std::count_if(cards.begin(), cards.end(), [](const std::string& c) { return !c.empty(); }));
}

// A seat's own membership: only "POST BLIND" and "STRADDLE" count as forced here.
bool takesPart(const SeatInfo& s) {
    if (!s.inHand) return false;
    if (!s.cards.empty()) return true;
    if (!s.handIsLive) return false;
    if (s.hasNoCamera) return s.showsWithoutCamera;
    return s.actedVoluntarily() || s.actedEarlierThisHand;
}

SlideOutDirection exitDirection(bool landscape, int lastVisibleIndex) {
    return !landscape && lastVisibleIndex % 2 != 0 ? SlideOutDirection::right : SlideOutDirection::left;
}

void flipDown(Animator::SeatAnimState& seat, const std::vector<std::string>& cards, double now) {
    seat.holeCardFlips.clear();
    seat.latchedFoldCards = cards;
    int turned = 0;
    for (int i = 0; i < int(cards.size()); ++i) {
        if (cards[i].empty()) continue;
        seat.holeCardUnflips[i] = CardFlipAnimation{now + 0.1 * turned++, 0.5, CardFlipAnimation::Kind::unflip3D};
    }
}

}  // namespace

void Animator::updateSeats(const RenderState& state, double now, bool landscape, bool toLiveRuns, bool toBreakRuns,
                           bool handEndedAfterPayout) {
    const bool transitionRuns = toLiveRuns || toBreakRuns;
    const auto rail = railSeats(state.seats);
    std::set<std::int64_t> railIds;
    for (const auto& s : rail) railIds.insert(s.seatId);

    int railIndex = 0;
    std::set<std::int64_t> present;
    for (const auto& info : state.seats) {
        present.insert(info.seatId);
        auto& seat = seatRecord(info.seatId);
        const bool member = takesPart(info) && railIds.count(info.seatId);

        // Equity figure: while a transition runs the count waits for its end.
        if (info.winPercentage != seat.lastWinPercentage) {
            if (transitionRuns) {
                seat.winPctAnim.reset();
            } else {
                const double shown = seat.winPctAnim ? seat.winPctAnim->value(now) : seat.lastWinPercentage;
                seat.winPctAnim = ScalarAnimation{shown, info.winPercentage, now, 0.5, 0, AnimationCurve::easeOut};
                seat.lastWinPercentage = info.winPercentage;
            }
        }

        // Hole cards up: each new card flips face up, 0.2 s after the one before.
        if (info.cards != seat.lastCards)
            seat.holeCardFlips = followFlipsToNewOrder(seat.holeCardFlips, seat.lastCards, info.cards);
        const int before = nonEmpty(seat.lastCards);
        if (nonEmpty(info.cards) > before) {
            std::set<std::string> old;
            for (const auto& c : seat.lastCards) old.insert(upper(c));
            int fresh = 0;
            for (int i = 0; i < int(info.cards.size()); ++i) {
                if (info.cards[i].empty() || old.count(upper(info.cards[i]))) continue;
                if (!transitionRuns)
                    seat.holeCardFlips[i] = CardFlipAnimation{now + 0.2 * fresh, 0.8, CardFlipAnimation::Kind::flip3D};
                ++fresh;
            }
        }
        // Fold: the cards turn face down from the codes held at the fold.
        const bool folded = info.cards.empty() && seat.lastVisible && before > 0;
        if (folded && !toBreakRuns && !handEndedAfterPayout) flipDown(seat, seat.lastCards, now);
        seat.lastCards = info.cards;

        // Dead hole cards.
        double flipsEnd = now;
        for (const auto& [i, flip] : seat.holeCardFlips)
            if (now - flip.startTime < flip.duration) flipsEnd = std::max(flipsEnd, flip.startTime + flip.duration);
        std::map<std::string, DeadnessAnim> deadness;
        for (const auto& c : info.cards) {
            if (c.empty()) continue;
            const auto code = upper(c);
            bool dead = false;
            if (info.cardsInPlay) {
                dead = true;
                for (const auto& p : *info.cardsInPlay)
                    if (upper(p) == code) dead = false;
            }
            auto it = seat.deadness.find(code);
            if (it == seat.deadness.end()) {
                if (dead) deadness[code] = DeadnessAnim{0, 1, std::max(flipsEnd, now)};
                continue;
            }
            DeadnessAnim anim = it->second;
            if (anim.target != (dead ? 1.0f : 0.0f)) anim = DeadnessAnim{anim.value(now), dead ? 1.0f : 0.0f, now};
            deadness[code] = anim;
        }
        seat.deadness = std::move(deadness);

        // Stack: flash on every change, count unless a transition runs.
        if (seat.lastStack && *seat.lastStack != info.stack) {
            seat.stackFlashStart = now;
            seat.stackFlashDirection = info.stack > *seat.lastStack ? 1 : -1;
            if (transitionRuns) {
                seat.stackCountAnim.reset();
            } else {
                const double shown = seat.stackCountAnim ? seat.stackCountAnim->value(now) : *seat.lastStack;
                seat.stackCountAnim = ScalarAnimation{shown, info.stack, now, 0.6, 0, AnimationCurve::easeOut};
            }
        }
        seat.lastStack = info.stack;

        // Badges.
        const bool actionShows = !info.displayAction.empty();
        if (actionShows && !seat.lastActionWasVisible)
            seat.actionBadgeEntrance = BadgeEntranceAnimation{now, 0.35, BadgeEntranceAnimation::Direction::dropDown};
        if (!actionShows && seat.lastActionWasVisible) {
            seat.actionBadgeExit = BadgeExitAnimation{now, BadgeExitAnimation::Kind::slideOut, 0.25};
            seat.lastActionStringForExit = seat.lastSeatSnapshot ? seat.lastSeatSnapshot->displayAction : "";
        }
        seat.lastActionWasVisible = actionShows;
        const bool equityShows = info.winPercentage > 0 && info.inHand;
        if (equityShows && !seat.lastEquityWasVisible)
            seat.equityBadgeEntrance = BadgeEntranceAnimation{now, 0.35, BadgeEntranceAnimation::Direction::popUp};
        if (!equityShows && seat.lastEquityWasVisible) {
            seat.equityBadgeExit = BadgeExitAnimation{now, BadgeExitAnimation::Kind::popOut, 0.25};
            seat.lastEquityValueForExit =
                seat.lastSeatSnapshot ? std::optional<double>(seat.lastSeatSnapshot->winPercentage) : std::nullopt;
        }
        seat.lastEquityWasVisible = equityShows;

        // Payout delta: each delta is shown once.
        if (!info.payoutDelta) {
            seat.payoutDeltaConsumed = false;
        } else if (!seat.payoutDeltaStart && !seat.payoutDeltaConsumed) {
            seat.payoutDeltaValue = info.payoutDelta;
            seat.payoutDeltaStart = now;
            seat.payoutDeltaConsumed = true;
        }

        // Rail state.
        if (member && !seat.lastVisible) {
            if (toLiveRuns) seat.seatEntrance.reset();
            else seat.seatEntrance = SeatEntranceAnimation{now, railIndex};
            seat.seatExit.reset();
            seat.lastVisible = true;
        }
        if (member) {
            seat.lastVisibleIndex = railIndex++;
        } else if (seat.lastVisible) {
            if (!toBreakRuns && !handEndedAfterPayout)
                seat.seatExit = SlideOutLeftAnimation{now, 0.5, folded ? 0.7 : 0.0,
                                                      exitDirection(landscape, seat.lastVisibleIndex)};
            seat.lastVisible = false;
        }

        seat.lastSeatSnapshot = info;
        const auto& gold = state.goldEquitySeats;
        seat.lastEquityRank = std::find(gold.begin(), gold.end(), info.seatId) != gold.end() ? 1
                              : state.secondEquitySeat == info.seatId                        ? 2
                                                                                             : 0;

        // Action-on slide.
        const bool isActionSeat = state.actionOnSeat == info.seatId;
        const bool voluntary = info.actedVoluntarily();
        auto trace = [&](bool rising, bool actedInCycle) {
            if (!landscape) return;
            char line[256];
            std::snprintf(line, sizeof line,
                          "[ACTION_TRACE] %.3f seat_edge seat=%lld %s fromTx=%.1f targetTx=%.1f hasActedVol=%s "
                          "hasActedInCycle=%s",
                          now, static_cast<long long>(info.seatId), rising ? "RISING" : "FALLING",
                          double(seat.actionOnFromTx), double(seat.actionOnTargetTx), voluntary ? "true" : "false",
                          actedInCycle ? "true" : "false");
            traceAction(line);
        };
        auto slideBack = [&](bool actedInCycle) {
            const float shown = seat.actionOnOffsetAt(now);
            if (shown < 50) {
                seat.actionOnTransitionStart.reset();
            } else {
                seat.actionOnFromTx = shown;
                seat.actionOnTargetTx = 0;
                seat.actionOnTransitionStart = now;
            }
            seat.actionOnLast = false;
            trace(false, actedInCycle);
        };
        if (!isActionSeat) {
            seat.hasActedInThisCycle = false;
            if (seat.actionOnLast) slideBack(false);
        } else if (voluntary) {
            seat.hasActedInThisCycle = true;
            if (seat.actionOnLast) slideBack(true);
        } else if (!seat.actionOnLast && !seat.hasActedInThisCycle) {
            seat.actionOnFromTx = seat.actionOnOffsetAt(now);
            seat.actionOnTargetTx = 170;
            seat.actionOnTransitionStart = now;
            seat.actionOnLast = true;
            seat.slideRightStart = now;
            trace(true, false);
        } else if (seat.actionOnLast && seat.hasActedInThisCycle) {
            slideBack(true);
        }
    }

    // Seats that left the state slide out after the rail's seats.
    int counter = railIndex;
    if (!toBreakRuns) {
        for (auto& [id, seat] : seatAnims) {
            if (present.count(id) || !seat.lastVisible) continue;
            const bool exitRunning =
                seat.seatExit && now - seat.seatExit->startTime - seat.seatExit->delay < seat.seatExit->duration;
            if (exitRunning) continue;
            double delay = 0.2 * counter++;
            if (nonEmpty(seat.lastCards) > 0) {
                delay += 0.7;
                const bool unflipping =
                    std::any_of(seat.holeCardUnflips.begin(), seat.holeCardUnflips.end(),
                                [&](const auto& u) { return now - u.second.startTime < u.second.duration; });
                if (!unflipping) flipDown(seat, seat.lastCards, now);
            }
            seat.seatExit = SlideOutLeftAnimation{now, 0.5, delay, exitDirection(landscape, seat.lastVisibleIndex)};
            seat.lastVisible = false;
        }
    }

    lastVisibleCount = int(rail.size());
    lastVisibleSeatIds = std::move(railIds);
}
