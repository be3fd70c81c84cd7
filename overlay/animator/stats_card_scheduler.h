#pragma once
// Which stats cards a turn of the break rotation shows. A pure function of the
// frame's render state and the turn number: the operator's layout, the
// backend's director order, the locked list, the payload's rotation index,
// gates and intervals. Sending shows away is the animator's (animator_state.h).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct RenderState;
struct StatsCardsPayload;

// The kinds stably sorted by their interval, larger first; a missing interval
// or one below 1 counts as 1.
std::vector<std::string> orderStatsCardsByInterval(const std::vector<std::string>& kinds,
                                                   const std::map<std::string, std::int64_t>& intervals);
// Only an explicit false in the payload's gates switches a kind off.
bool statsCardPassesGate(const std::string& kind, const StatsCardsPayload* payload);

// The kinds of one turn (0 the first of a break), at most `slots`, in slot order.
std::vector<std::string> statsCardsForTurn(const RenderState& state, int slots, int turn);
std::vector<std::string> statsCardsFromLayout(bool custom, const std::vector<std::string>& left,
                                              const std::vector<std::string>& right, const RenderState& state,
                                              int slots, int turn);
// The allowed, open candidates from the rotation start: those with data first,
// each group in interval order, cut to `count`.
std::vector<std::string> rankStatsCardColumn(int count, const std::vector<std::string>& candidates,
                                             const StatsCardsPayload* payload,
                                             const std::vector<std::string>& allowed, const RenderState& state);
// The same walk over the locked kinds, allowed ones first.
std::vector<std::string> rankLockedStatsCards(const RenderState& state, const std::vector<std::string>& candidates,
                                              int count);
// A tournament break that shows only the chip counts.
bool breakChipCountsOnlyActive(const RenderState& state);
