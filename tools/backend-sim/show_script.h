#pragma once
// The scripted show: a seeded tournament night at one table, produced step by
// step as game snapshots and the typed messages that go with them. It follows
// no game rules beyond what looks believable on air.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace backend_sim {

struct ShowSettings {
    std::uint64_t seed = 1;
    int seatCount = 0;                     // 6 to 9; 0 lets the seed choose
    int nightHands = 30;                   // hands before the night ends
    std::vector<std::string> playerNames;  // overrides the built-in cast, in seat order
    double speed = 1.0;                    // script seconds per real second (for clock values)
    std::function<double()> wallClock;     // Unix time in seconds; system clock when empty
};

struct ShowStep {
    std::string snapshot;               // the game snapshot, compact JSON
    std::int64_t stateVersion = 0;      // rises by one with every step
    std::vector<std::string> messages;  // typed messages sent after the snapshot
    double holdSeconds = 0;             // script seconds until the next step
    std::string summary;                // "hand 12 flop", for logs and thread reports
};

class ShowScript {
public:
    explicit ShowScript(ShowSettings settings);
    ~ShowScript();
    ShowScript(const ShowScript&) = delete;
    ShowScript& operator=(const ShowScript&) = delete;

    ShowStep next();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace backend_sim
