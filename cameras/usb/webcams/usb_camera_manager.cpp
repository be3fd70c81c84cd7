#include "cameras/usb/webcams/usb_camera_manager.h"

#include "core/services/log.h"
#include "features/scenes/seat_assignment_manager.h"

USBCameraManager& USBCameraManager::shared() {
    static USBCameraManager manager;
    return manager;
}

void USBCameraManager::setGatherMode(bool enabled, std::set<std::int64_t> seatedSeats) {
    if (!enabled) {
        gatherMode_ = false;
        gatherSeats_.clear();
        seatsNeedingCards_.clear();
        confirmedWebcams_.clear();
        Log::write(Log::glint, "🃏 Glint: DISABLED - gather mode ended", Log::Level::info);
        return;
    }
    gatherMode_ = true;
    gatherSeats_ = std::move(seatedSeats);
    seatsNeedingCards_ = gatherSeats_;
    Log::write(Log::glint, "🃏 Glint: gather mode on for " + std::to_string(gatherSeats_.size()) + " seat(s)",
               Log::Level::info);
}

void USBCameraManager::rearmSeatAfterCardUndo(std::int64_t seat) {
    if (!gatherMode_) {
        Log::write(Log::webcam, "📷 Seat " + std::to_string(seat) + " card undo: gather mode off — not re-armed",
                   Log::Level::info);
        return;
    }
    auto webcam = webcamForSeat(seat);
    if (!webcam) {
        Log::write(Log::webcam, "📷 Seat " + std::to_string(seat) + " card undo: no webcam mapped — not re-armed",
                   Log::Level::info);
        return;
    }
    bool wasConfirmed = confirmedWebcams_.erase(*webcam) > 0;
    seatsNeedingCards_.insert(seat);
    Log::write(Log::webcam,
               "📷 Webcam " + std::to_string(*webcam) + " of seat " + std::to_string(seat) +
                   " re-armed after card undo (was confirmed: " + (wasConfirmed ? "true" : "false") + ")",
               Log::Level::info);
}

std::optional<std::int64_t> USBCameraManager::webcamForSeat(std::int64_t seat) const {
    auto assigned = SeatAssignmentManager::shared().seatToWebcam.get();
    if (auto it = assigned.find(seat); it != assigned.end()) return it->second;
    if (auto it = seatToWebcamMap.find(seat); it != seatToWebcamMap.end()) return it->second;
    return std::nullopt;
}

void USBCameraManager::reportIncorrectRead(std::int64_t webcam, const std::string& trigger, const std::string& note) {
    recentReports_.push_back({webcam, trigger, note});
    while (recentReports_.size() > 32) recentReports_.pop_front();
    // No capture runs yet, so there is never a frame to file.
    Log::write(Log::webcam,
               "📷 Incorrect read (" + trigger + ", " + note + ") on webcam " + std::to_string(webcam) +
                   ": no frame available — nothing filed",
               Log::Level::info);
}

void USBCameraManager::hardResetAllWebcams() {
    if (resetInProgress_) return;
    Log::write(Log::webcam, "🔄 HARD RESET — full factory reset of all webcam state", Log::Level::info);
    seatToWebcamMap.clear();
    confirmedWebcams_.clear();
    seatsNeedingCards_.clear();
}

void USBCameraManager::softResetAllWebcams() {
    if (resetInProgress_) return;
    Log::write(Log::webcam, "🔄 SOFT RESET — restarting all feeds, preserving seat assignments", Log::Level::info);
    confirmedWebcams_.clear();
}

void USBCameraManager::resetWebcam(std::int64_t index) {
    if (resetInProgress_) return;
    Log::write(Log::webcam, "🔄 Webcam " + std::to_string(index) + " reset (operator-initiated)", Log::Level::info);
    confirmedWebcams_.erase(index);
}
