#pragma once
// What the animator asks of the rest of the application: the sounds it plays,
// the operator's preview requests and NEXT GRAPHIC presses, the sponsor ad
// break level, the program's timeline shift, and the wall clock for the two
// stamps not taken from the frame time. The renderer that owns the animator
// wires these; every link left empty answers "nothing" (no sound, count 0).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "overlay/animator/animation_descriptors.h"

struct AnimatorLinks {
    // The hand transition sound for a direction, stinger and volume; `at` is
    // the absolute time it is due (none: now).
    std::function<void(HandTransitionAnimation::Direction, std::optional<StingerKind>, float volume,
                       std::optional<double> at)>
        playHandTransition;
    // A named program sting ("OutsHit", "RunItTwice", ...) after a delay in seconds.
    std::function<void(const std::string& sting, double delay, float volume)> playSting;
    // The process-wide count of transition preview requests.
    std::function<std::int64_t()> previewSweepCount;
    // The NEXT GRAPHIC press count.
    std::function<std::int64_t()> nextGraphicPressCount;
    // The sponsor ad break's on-air level, 0 to 1.
    std::function<double()> adBreakLevel;
    // The program timeline shift plus lead, seconds.
    std::function<double()> programShiftSeconds;
    // The system's absolute time (seconds since 2001).
    std::function<double()> absoluteNow;
};
