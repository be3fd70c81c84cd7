// The seat stage of the frame step: which seats stand on the rail, and each
// seat's record, so every change of a seat plays as an animation.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "overlay/animator/action_trace.h"
#include "overlay/animator/animator_state.h"
#include "overlay/animator/rail_seats.h"
#include "overlay/graphics/rail_layout.h"
#include "overlay/graphics/seat_grids.h"
#include "overlay/graphics/sports_seat_card.h"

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

// Where a rail seat should stand: an abscissa only where the rail has two columns.
struct RailTarget {
    float y = 0;
    std::optional<float> x;
    float scale = 1;
};

std::map<std::int64_t, RailTarget> railTargets(const std::vector<SeatInfo>& rail, const RenderState& state,
                                               float width, float height) {
    const auto layout = railLayout(int(rail.size()), width, height, state.gameMode, twoCardSeatOffset(state));
    std::map<std::int64_t, RailTarget> out;
    for (int i = 0; i < int(rail.size()); ++i) {
        RailTarget& t = out[rail[i].seatId];
        t.y = layout.yAt(i);
        if (layout.columns > 1) t.x = layout.xAt(i);
        t.scale = layout.scale;
    }
    return out;
}

// When the rail's moves start (from now) and how long they take.
struct RailMove {
    double hold = 0;
    double duration = 0.4;
};

// A seat that joins stands at its place at once.
void placeAtOnce(Animator::SeatAnimState& seat, const RailTarget& t) {
    seat.displayedOriginY = seat.repositionFromY = seat.repositionTargetY = t.y;
    seat.displayedScale = seat.repositionFromScale = seat.repositionTargetScale = t.scale;
    seat.displayedOriginYInitialized = seat.displayedScaleInitialized = true;
    if (t.x) {
        seat.displayedOriginX = seat.repositionFromX = seat.repositionTargetX = *t.x;
        seat.displayedOriginXInitialized = true;
    }
    seat.repositionStart.reset();
    seat.repositionDuration = 0;
}

// A seat that stays moves from where it is shown to a changed target; the
// ordinate, abscissa and scale share one move.
void moveToward(Animator::SeatAnimState& seat, const RailTarget& t, const RailMove& move, double now) {
    const float shownY = seat.displayedOriginYAt(now), shownScale = seat.displayedScaleAt(now),
                shownX = seat.displayedOriginXAt(now);
    const bool moves = std::abs(t.y - seat.repositionTargetY) >= 0.5f ||
                       std::abs(t.scale - seat.repositionTargetScale) >= 0.001f ||
                       (t.x && std::abs(*t.x - seat.repositionTargetX) >= 0.5f);
    if (moves) {
        seat.repositionFromY = shownY, seat.repositionTargetY = t.y;
        seat.repositionFromScale = shownScale, seat.repositionTargetScale = t.scale;
        seat.repositionFromX = shownX, seat.repositionTargetX = t.x.value_or(shownX);
        seat.repositionStart = now + move.hold;
        seat.repositionDuration = move.duration;
    }
    if (!seat.displayedOriginYInitialized) {
        seat.displayedOriginY = seat.repositionFromY = seat.repositionTargetY = t.y;
        seat.displayedOriginYInitialized = true;
    }
    if (!seat.displayedScaleInitialized) {
        seat.displayedScale = seat.repositionFromScale = seat.repositionTargetScale = t.scale;
        seat.displayedScaleInitialized = true;
    }
    if (t.x && !seat.displayedOriginXInitialized) {
        seat.displayedOriginX = seat.repositionFromX = seat.repositionTargetX = *t.x;
        seat.displayedOriginXInitialized = true;
    }
    seat.displayedOriginY = seat.displayedOriginYAt(now);
    seat.displayedScale = seat.displayedScaleAt(now);
    if (seat.displayedOriginXInitialized) seat.displayedOriginX = seat.displayedOriginXAt(now);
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

void Animator::updateSeats(const RenderState& state, double now, float width, float height, bool toLiveRuns,
                           bool toBreakRuns, bool handEndedAfterPayout) {
    const bool landscape = width >= height;
    const bool transitionRuns = toLiveRuns || toBreakRuns;
    const auto rail = railSeats(state.seats);
    std::set<std::int64_t> railIds;
    for (const auto& s : rail) railIds.insert(s.seatId);
    const auto targets = railTargets(rail, state, width, height);

    // A rail that lost a seat waits for it to slide away before closing the gap.
    RailMove move;
    if (lastVisibleCount >= 0) {
        const bool complete =
            holdsEntrancesForRail
                ? std::all_of(lastVisibleSeatIds.begin(), lastVisibleSeatIds.end(),
                              [&](std::int64_t id) { return railIds.count(id) > 0; })
                : int(rail.size()) >= lastVisibleCount;
        if (!complete) move = RailMove{1.2, 0.5};
    }
    const auto cardSlots = SeatCard::holeCardSlotRects(state.gameMode);

    int railIndex = 0;
    std::set<std::int64_t> present;
    for (const auto& info : state.seats) {
        present.insert(info.seatId);
        auto& seat = seatRecord(info.seatId);
        const bool member = takesPart(info);
        const auto found = targets.find(info.seatId);
        const RailTarget* target = found == targets.end() ? nullptr : &found->second;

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
        if (folded && !toBreakRuns && !handEndedAfterPayout) {
            // A ghost rises from the folded seat, unless the card-camera seats are hidden.
            if (!cardCamHideTarget)
                if (auto* halloween = dynamic_cast<HalloweenDecor*>(decorForSkin(state.skin)))
                    halloween->addFoldGhost(info.seatId, now);
            flipDown(seat, seat.lastCards, now);
        }
        seat.lastCards = info.cards;

        // Card layout: a change of slots moves the cards, unless their number changes.
        if (cardSlots != seat.cardLayoutTargets) {
            if (cardSlots.size() != seat.cardLayoutTargets.size() || cardSlots.empty()) {
                seat.cardLayoutFrom = cardSlots;
                seat.cardLayoutStart = 0;
            } else {
                seat.cardLayoutFrom = seat.cardLayoutRects(now);
                seat.cardLayoutStart = now;
            }
            seat.cardLayoutTargets = cardSlots;
        }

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
            if (target) placeAtOnce(seat, *target);
            seat.lastVisible = true;
        }
        if (member) {
            seat.lastVisibleIndex = railIndex++;
            // A member without a place on the rail keeps its position and scale.
            if (target) moveToward(seat, *target, move, now);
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
