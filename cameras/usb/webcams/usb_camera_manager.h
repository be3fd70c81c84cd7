#pragma once
// The hole-card webcams as the game state manager drives them: gather mode
// for the seated seats, re-arming a seat whose cards were undone, the seat's
// webcam, incorrect-read reports and the operator's resets. The capture
// itself arrives with the webcam manager. Main thread only.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

class USBCameraManager {
public:
    static USBCameraManager& shared();

    // Gather mode: frame-driven capture for the seats given; false ends it.
    void setGatherMode(bool enabled, std::set<std::int64_t> seatedSeats);
    bool gatherModeActive() const { return gatherMode_; }
    const std::set<std::int64_t>& gatherSeats() const { return gatherSeats_; }

    // Only in gather mode: the seat's webcam reads again from scratch.
    void rearmSeatAfterCardUndo(std::int64_t seat);
    const std::set<std::int64_t>& seatsNeedingCards() const { return seatsNeedingCards_; }

    // The seat assignment's webcam first, else this manager's own map.
    std::optional<std::int64_t> webcamForSeat(std::int64_t seat) const;
    std::map<std::int64_t, std::int64_t> seatToWebcamMap;

    struct IncorrectReadReport {
        std::int64_t webcam = 0;
        std::string trigger;
        std::string note;
    };
    // Files a report of the webcam's latest frame and reads; without a frame
    // it logs why and files nothing. The last requests are kept for support.
    void reportIncorrectRead(std::int64_t webcam, const std::string& trigger, const std::string& note);
    const std::deque<IncorrectReadReport>& recentIncorrectReadRequests() const { return recentReports_; }

    void hardResetAllWebcams();
    void softResetAllWebcams();
    void resetWebcam(std::int64_t index);

private:
    bool gatherMode_ = false;
    std::set<std::int64_t> gatherSeats_;
    std::set<std::int64_t> seatsNeedingCards_;
    std::set<std::int64_t> confirmedWebcams_;
    std::deque<IncorrectReadReport> recentReports_;
    bool resetInProgress_ = false;
};
