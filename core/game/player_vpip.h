#pragma once
// One player's VPIP counts as the game state publishes them.
#include <cstdint>
#include <string>

struct PlayerVPIP {
    std::string name;
    std::int64_t handsPlayed = 0;
    std::int64_t vpipHands = 0;

    friend bool operator==(const PlayerVPIP&, const PlayerVPIP&) = default;
};
