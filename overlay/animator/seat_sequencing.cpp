// Seat entrances that wait for leaving and moving seats, flips that follow
// re-sorted cards, the knockout jingle, the tank timer and the send-aways of
// stats cards.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/log.h"
#include "overlay/animator/animator_state.h"

namespace {
std::string upper(std::string text) {
    for (auto& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
double exitEnd(const SlideOutLeftAnimation& x) { return x.startTime + x.duration + x.delay; }
bool entrancePending(const Animator::SeatAnimState& s, double now) {
    return s.seatEntrance && s.seatEntrance->startTime > now;
}
}  // namespace

void Animator::releaseRailEntrances(double now) {
    // A seat that came back before it finished leaving simply stands on the rail.
    for (auto& [id, s] : seatAnims) {
        if (s.seatExit && entrancePending(s, now)) {
            s.seatExit.reset();
            s.seatEntrance.reset();
            s.holeCardUnflips.clear();
        }
    }
    std::optional<double> lastExitEnd;
    for (const auto& [id, s] : seatAnims)
        if (s.seatExit && exitEnd(*s.seatExit) > now) lastExitEnd = std::max(lastExitEnd.value_or(now), exitEnd(*s.seatExit));
    if (lastExitEnd) {
        for (auto& [id, s] : seatAnims)
            if (!s.seatExit && !entrancePending(s, now) && s.repositionStart && *s.repositionStart >= now &&
                *s.repositionStart < *lastExitEnd)
                s.repositionStart = *lastExitEnd;
    }
    std::map<long long, double> busyUntil;
    for (const auto& [id, s] : seatAnims) {
        if (entrancePending(s, now)) continue;
        double until = now;
        if (s.seatExit) until = std::max(until, exitEnd(*s.seatExit));
        if (s.repositionStart) until = std::max(until, *s.repositionStart + s.repositionDuration);
        if (until > now) busyUntil[id] = until;
    }
    for (auto& [id, s] : seatAnims) {
        if (!s.seatEntrance || s.seatEntrance->startTime < now) continue;
        double start = now;
        for (const auto& [other, until] : busyUntil)
            if (other != id) start = std::max(start, until);
        s.seatEntrance->startTime = start;
    }
}

std::map<int, CardFlipAnimation> Animator::followFlipsToNewOrder(const std::map<int, CardFlipAnimation>& flips,
                                                                 const std::vector<std::string>& previous,
                                                                 const std::vector<std::string>& cards) {
    if (flips.empty() || previous == cards) return flips;
    std::vector<std::string> fresh;
    for (const auto& c : cards) fresh.push_back(upper(c));
    std::map<int, CardFlipAnimation> moved, heldBack;
    for (const auto& [i, flip] : flips) {
        if (i >= 0 && i < int(previous.size())) {
            const auto code = upper(previous[i]);
            auto at = std::find(fresh.begin(), fresh.end(), code);
            if (!code.empty() && at != fresh.end()) {
                moved[int(at - fresh.begin())] = flip;
                continue;
            }
        }
        if (i >= 0 && i < int(cards.size())) heldBack[i] = flip;
    }
    for (const auto& [i, flip] : heldBack) moved.emplace(i, flip);  // a moved flip keeps its place
    return moved;
}

void Animator::checkKnockoutJingle(const RenderState& state, double now) {
    if (!statsBreakSince || knockoutJingleBreak == statsBreakSince) return;
    auto show = std::find_if(statsCardShows.begin(), statsCardShows.end(), [](const StatsCardShow& s) {
        return s.card == "eliminated" && !s.exitStartedAt && s.centered;
    });
    if (show == statsCardShows.end()) return;
    knockoutJingleBreak = statsBreakSince;
    const double at = std::max(show->showAt + 0.1, *statsBreakSince + 0.5);
    const double delay = at - now;
    if (links.playSting) links.playSting("Knockout", delay, state.handTransitionVolume);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::max(delay, 0.0));
    Log::write(Log::general, std::string("[NativeOverlay] [Knockout] ELIMINATED card: jingle in ") + text + "s");
}

double Animator::tankPreAge() {
    static const double seconds = [] {
        // A whole decimal number in the C locale; anything else counts as 0.
        const char* value = std::getenv("FC_SNAPSHOT_TANK_SECONDS");
        if (!value || !*value || std::isspace(static_cast<unsigned char>(*value))) return 0.0;
        double parsed = 0;
        const char* end = value + std::strlen(value);
        auto [ptr, ec] = std::from_chars(value, end, parsed);
        if (ec != std::errc() || ptr != end) return 0.0;
        return parsed;
    }();
    return seconds;
}

void Animator::updateTankTimer(const RenderState& state, double now) {
    if (state.handPhase == "waiting" || state.handPhase == "idle" || !state.actionOnSeat) {
        tankKey.reset();
        return;
    }
    const auto boardCards =
        std::count_if(state.board.begin(), state.board.end(), [](const std::string& c) { return !c.empty(); });
    const TankKey key{*state.actionOnSeat, state.handNumber, std::int64_t(boardCards)};
    if (tankKey == key) return;
    tankKey = key;
    tankSince = now - tankPreAge();
}

void Animator::sendAwayStatsCards(bool automaticOnly, double now, double exitDuration) {
    bool any = false;
    for (auto& s : statsCardShows) {
        if (s.exitStartedAt || (automaticOnly && s.manual)) continue;
        s.exitStartedAt = exitStartNoEarlierThanCut(now);
        s.exitDuration = s.showAt > now ? 0 : exitDuration;
        any = true;
    }
    if (any) reflowStatsCardSlots(0, true, now);
}

void Animator::sendAwayAutomaticStatsCards(double now, double exitDuration) { sendAwayStatsCards(true, now, exitDuration); }
void Animator::sendAwayAllStatsCards(double now, double exitDuration) { sendAwayStatsCards(false, now, exitDuration); }
