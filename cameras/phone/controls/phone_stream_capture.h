#pragma once
// The phone stream archive's game context: which hand (and which scene on
// program) the archived phone streams belong to. Off unless switched on.
#include <cstdint>
#include <optional>
#include <string>

class PhoneStreamCapture {
public:
    static PhoneStreamCapture& shared();

    bool enabled = false;

    void noteHand(std::optional<std::int64_t> handNumber, std::optional<std::string> handPhase,
                  std::optional<std::int64_t> sceneOnProgram, double uptimeSeconds);
    // Closes the current hand at the end of the night.
    void closeNight();

    std::optional<std::int64_t> currentHand() const { return currentHand_; }

private:
    std::optional<std::int64_t> currentHand_;
    std::optional<std::int64_t> scene_;
};
