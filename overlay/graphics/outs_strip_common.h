#pragma once
// What both canvases' outs strips share: feeding the animator's outs timeline
// from the render state, which seats are live, which seat an equity moment
// features (its strips stay off), when a seat's cards have settled enough for
// its strip to appear, and the strip's own entrance, exit and slot stagger.
// Pure functions of the frame's inputs; the only write is the timeline's
// deferral of a strip whose seat is still animating.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "overlay/graphics/outs_strip_head.h"
#include "overlay/graphics/outs_strip_slots.h"
#include "overlay/moments/outs_timeline.h"

struct Animator;
struct RenderState;
struct SeatInfo;

// Advances the timeline with the state's outs, the hand's liveness and the
// dealt-card count of every board (the single board when `boards` is empty).
void feedOutsTimeline(const RenderState& state, double now, OutsTimeline& timeline);

namespace OutsStrip {

// In the hand, and showing cards or live and allowed on air.
bool isLiveSeat(const SeatInfo& seat);

// Highest winPercentage first; equal values keep their order.
void sortSeatsByWinPercentage(std::vector<SeatInfo>& seats);
std::vector<SeatInfo> seatsExcluding(const std::vector<SeatInfo>& seats, const std::set<long long>& excluded);

// The seat the equity "needs" moment speaks for (until 0.4 s after its exit),
// else the seat of its candidate; none without either.
std::optional<long long> featuredSeat(const Animator& animator, double now);

// False while the seat's equity badge enters, one of its first five hole
// cards flips, or its entrance has not finished with the cards.
bool holeCardsSettled(long long seatId, const Animator& animator, double now);

// The strips to draw for a seat: a seat still animating pushes its current
// strip back first (a write to the timeline).
std::vector<OutsTimeline::Strip> seatStrips(long long seatId, OutsTimeline& timeline, const Animator& animator,
                                            double now);

// One strip's label, head and slots (the head names the player when given).
struct StripLayout {
    OutsHeadLabel label;
    std::optional<std::string> name;
    float headWidth = 0;
    SlotLayout slots;
};
// The label and the head's width; the slots are laid out next, once the
// canvas knows how many columns the head leaves room for.
StripLayout stripHead(const OutsTimeline::Strip& strip, const std::optional<std::string>& name, const Context& ctx);
void layoutStripSlots(StripLayout& layout, int columns, const Context& ctx);

// The strip's exit (0 → 1 over 0.22 s from hiddenAt) and eased entrance (0.32 s from shownAt).
float stripExit(const OutsTimeline::Strip& strip, double now);
float stripEntrance(const OutsTimeline::Strip& strip, double now);

// A slot's opacity (before the canvas fade) and size factor.
struct SlotPose {
    float opacity = 0, sizeFactor = 0.72f;
};
SlotPose slotPose(const OutsTimeline::Strip& strip, int index, double now);

// Draws the strip with its top-left at (x0, y0) pixels, `scale` pixels per
// design unit, every opacity multiplied by `fade`.
void drawAnimatedStrip(const Context& ctx, const OutsTimeline::Strip& strip, const StripLayout& layout, float x0,
                       float y0, float scale, float fade, double now);

}  // namespace OutsStrip
