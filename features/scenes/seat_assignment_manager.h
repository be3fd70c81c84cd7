#pragma once
// Which hole-card webcam looks at which seat. Main thread only.
#include <cstdint>
#include <map>

#include "platform/observe/published.h"

class SeatAssignmentManager {
public:
    static SeatAssignmentManager& shared();

    // Seat number to webcam index.
    platform::observe::Published<std::map<std::int64_t, std::int64_t>> seatToWebcam{{}};

    // Frees the seat's webcam, when it has one.
    void clearSeat(std::int64_t seat);
};
