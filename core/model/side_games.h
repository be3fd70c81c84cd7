#pragma once
// The side games the backend reports in its snapshots (7-2, streak, squid,
// stand-up, nit). Reading is lenient: a missing, null or mistyped member takes
// its default, list elements that do not read are dropped, and only a record
// whose own value is not an object fails.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "platform/result.h"

struct TableBonusPayer {
    std::int64_t seatId = 0;
    std::string name;
    double paid = 0;

    static platform::Result<TableBonusPayer, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const TableBonusPayer&, const TableBonusPayer&) = default;
};

struct TableBonusWire {
    std::int64_t winnerSeatId = 0;
    std::string winnerName;
    double amountPerPlayer = 0;
    double totalBonus = 0;
    std::vector<TableBonusPayer> payers;
    std::int64_t handNumber = 0;

    static platform::Result<TableBonusWire, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const TableBonusWire&, const TableBonusWire&) = default;
};

struct SevenTwoGameWire {
    std::optional<TableBonusWire> last;

    static platform::Result<SevenTwoGameWire, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const SevenTwoGameWire&, const SevenTwoGameWire&) = default;
};

struct StreakGameWire {
    std::optional<TableBonusWire> last;
    std::int64_t count = 0;

    static platform::Result<StreakGameWire, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const StreakGameWire&, const StreakGameWire&) = default;
};

struct SquidGameWire {
    bool active = false;
    std::map<std::int64_t, std::int64_t> squids;  // seat id to count, counts >= 1
    std::vector<std::int64_t> losers;
    double owed = 0;
    std::int64_t squidsLeft = 0;

    static platform::Result<SquidGameWire, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const SquidGameWire&, const SquidGameWire&) = default;
};

struct StandupGameWire {
    bool active = false;
    double amount = 0;
    std::vector<std::int64_t> sat;
    std::optional<std::int64_t> loser;
    double owed = 0;

    static platform::Result<StandupGameWire, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const StandupGameWire&, const StandupGameWire&) = default;
};

struct NitGameWire {
    bool active = false;
    double amount = 0;
    std::vector<std::int64_t> losers;

    static platform::Result<NitGameWire, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const NitGameWire&, const NitGameWire&) = default;
};

// The side games of one moment of play; an absent game is one the backend does not report.
struct SideGamesWire {
    std::optional<SevenTwoGameWire> sevenTwo;
    std::optional<StreakGameWire> streak;
    std::optional<SquidGameWire> squid;
    std::optional<StandupGameWire> standup;
    std::optional<NitGameWire> nit;

    friend bool operator==(const SideGamesWire&, const SideGamesWire&) = default;
};
