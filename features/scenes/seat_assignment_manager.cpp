#include "features/scenes/seat_assignment_manager.h"

#include "core/services/log.h"

SeatAssignmentManager& SeatAssignmentManager::shared() {
    static SeatAssignmentManager manager;
    return manager;
}

void SeatAssignmentManager::clearSeat(std::int64_t seat) {
    auto map = seatToWebcam.get();
    auto it = map.find(seat);
    if (it == map.end()) return;
    std::int64_t webcam = it->second;
    map.erase(it);
    seatToWebcam.set(std::move(map));
    Log::write(Log::webcam, "📷 Seat " + std::to_string(seat) + " cleared (had webcam " + std::to_string(webcam) + ")",
               Log::Level::info);
}
