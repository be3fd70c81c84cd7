#pragma once
// The backend's statistics answers (/api/leaderboard, /api/stats/player/<name>),
// decoded strictly: a mistyped member fails the whole answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "platform/result.h"

struct LeaderboardEntry {
    std::string name;
    std::optional<double> currentStack;
    std::optional<double> dollarsPerHour;
    nlohmann::json encode() const;
};

struct LeaderboardResponse {
    std::optional<std::vector<LeaderboardEntry>> leaderboard;

    static platform::Result<LeaderboardResponse, DecodeError> decode(const nlohmann::json& body);
    static platform::Result<LeaderboardResponse, DecodeError> decodeBytes(std::string_view bytes);
    nlohmann::json encode() const;
};

struct PlayerStats {
    std::optional<std::string> playerName;
    std::optional<std::int64_t> handsPlayed;
    std::optional<double> netWinnings;
    std::optional<double> vpip;
    std::optional<double> pfr;
    std::optional<double> biggestPotWon;
    std::optional<double> showdownPct;
    std::optional<double> showdownWinPct;
    nlohmann::json encode() const;
};

struct PlayerStatsResponse {
    std::optional<PlayerStats> stats;

    static platform::Result<PlayerStatsResponse, DecodeError> decode(const nlohmann::json& body);
    static platform::Result<PlayerStatsResponse, DecodeError> decodeBytes(std::string_view bytes);
    nlohmann::json encode() const;
};
