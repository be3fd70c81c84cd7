#pragma once
// The tournament block of the game snapshot. Read member by member with a
// default for each, so a mistyped member costs only that member; the block
// fails only when its value is not an object.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "overlay/moments/moment_payloads.h"
#include "platform/result.h"

struct TournamentNextLevel {
    double smallBlind = 0;
    double bigBlind = 0;
    double ante = 0;
    bool isBreak = false;

    // Strict: all four members required with their types.
    static platform::Result<TournamentNextLevel, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const TournamentNextLevel&, const TournamentNextLevel&) = default;
};

struct TournamentInfo {
    bool enabled = false;
    std::string name;
    std::string kind;
    std::string format = "freezeout";
    double bounty = 0;
    double buyIn = 0;
    bool completed = false;
    bool structureExhausted = false;
    std::int64_t level = 0;
    double smallBlind = 0;
    double bigBlind = 0;
    double ante = 0;
    bool isBreak = false;
    double levelEndsAt = 0;  // the backend's time value (Unix-epoch seconds); 0 when none
    bool paused = false;
    double remaining = 0;
    std::int64_t playersRemaining = 0;
    std::int64_t playersStart = 0;
    double averageStack = 0;
    std::optional<TournamentNextLevel> next;
    double prizePool = 0;
    std::vector<TournamentPayoutPlace> places;  // place >= 1, sorted by place
    std::vector<TournamentCashOut> cashOuts;
    std::optional<TournamentBubbleBurst> bubbleBurst;

    static platform::Result<TournamentInfo, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const TournamentInfo&, const TournamentInfo&) = default;
};
