#pragma once
// Which stinger clip plays over a hand transition, if any: the sports look's
// rotation, the bomb pot's supernova (rationed), or the sports transitions
// when the operator turned them on; none lets the plain band play.
#include <functional>
#include <optional>
#include <string>

#include "overlay/animator/stinger_clips.h"

struct StingerPacing;

// What the choice reads and writes besides its arguments; shared() wires the
// process-wide pacing record, clip library, user defaults and log.
struct StingerChoiceServices {
    StingerPacing* pacing = nullptr;
    StingerClips* clips = nullptr;
    std::function<bool()> bombPotSupernova;   // "BombPotSupernova"
    std::function<bool()> sportsTransitions;  // "SportsTransitions"
    std::function<void(const std::string&)> log;

    static StingerChoiceServices shared();
};

// `live`: toward live (else toward the break); `bombPot`: the game mode is a
// bomb-pot mode; `sports`: the sports look. Read before the new hand start is
// recorded, so the pacing's last hand is the one before this deal.
std::optional<StingerKind> chooseStinger(bool live, bool bombPot, bool sports, double now,
                                         const StingerChoiceServices& services = StingerChoiceServices::shared());
