#pragma once
// The game context that card reading files its evidence under: the blocked
// reads kept per hand, and the hole-card frame recorder's current hand.
// Each is told the hand number and phase by snapshot application.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class GlintBlockedReads {
public:
    static GlintBlockedReads& shared();

    using SeatCards = std::map<std::int64_t, std::vector<std::string>>;
    // Starts a new per-hand record when the hand number changes.
    void noteHand(std::optional<std::int64_t> handNumber, std::optional<std::string> handPhase, SeatCards cardsBySeat);

    struct HandRecord {
        std::optional<std::int64_t> handNumber;
        std::optional<std::string> handPhase;
        SeatCards cardsBySeat;
    };
    HandRecord current() const { return current_; }

private:
    HandRecord current_;
};

// The hole-card frame recorder (training data). Off unless switched on.
class WebcamFrameCapture {
public:
    static WebcamFrameCapture& shared();
    static constexpr std::int64_t noHand = -1000000;

    bool enabled = false;

    void noteHand(std::optional<std::int64_t> handNumber, std::optional<std::string> handPhase,
                  std::map<std::int64_t, std::int64_t> seatToWebcam, double uptimeSeconds);
    void closeNight();

    std::int64_t currentHand() const { return currentHand_; }

private:
    std::int64_t currentHand_ = noHand;
    std::optional<std::string> handPhase_;
    std::map<std::int64_t, std::int64_t> seatToWebcam_;
};
