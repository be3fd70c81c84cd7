#pragma once
// The cover-the-camera pairing mode of the hole-card webcams, as far as the
// backend's messages reach it so far: whether it runs, and flashing a seat
// for the operator. Main thread only.
#include <cstdint>
#include <optional>

#include "platform/observe/published.h"

class WebcamConnectionMode {
public:
    static WebcamConnectionMode& shared();

    platform::observe::Published<bool> isActive{false};
    // The seat flashing on the operator's screen, if any.
    platform::observe::Published<std::optional<std::int64_t>> flashingSeat{std::nullopt};

    // Flashes seats 1 ... tableSeats for 2 s; other numbers do nothing.
    void identifySeat(std::int64_t seat);

private:
    std::uint64_t flashToken_ = 0;
};
