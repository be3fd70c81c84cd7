#pragma once
// The small records a game snapshot and a seat are built from: blinds, VPIP
// and profit entries, the run-it-twice and clock blocks, the automatic
// scene-switch message and AnyCodable. Strict records fail on a mistyped
// member; tolerant ones fall back member by member.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "platform/result.h"

// Strict: each member optional, a mistyped one fails the record.
struct Blinds {
    std::optional<double> smallBlind;
    std::optional<double> bigBlind;
    std::optional<double> ante;

    static platform::Result<Blinds, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const Blinds&, const Blinds&) = default;
};

// Strict, every member required.
struct SessionVPIPEntry {
    std::int64_t hands = 0;
    std::int64_t vpipHands = 0;
    double vpipPct = 0;

    static platform::Result<SessionVPIPEntry, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const SessionVPIPEntry&, const SessionVPIPEntry&) = default;
};

// Strict; name and profit required.
struct PlayerProfitEntry {
    std::string name;
    std::optional<double> buyIn;
    std::optional<double> cashOut;
    std::optional<double> stack;
    double profit = 0;

    static platform::Result<PlayerProfitEntry, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const PlayerProfitEntry&, const PlayerProfitEntry&) = default;
};

// Tolerant: fails only when the value is not an object.
struct RunItTwiceSnapshot {
    bool active = false;
    std::int64_t sharedCount = 0;
    std::optional<std::string> onAir;

    static platform::Result<RunItTwiceSnapshot, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const RunItTwiceSnapshot&, const RunItTwiceSnapshot&) = default;
};

// Never fails. The flag is set by the mere presence of a non-null "alerts".
struct SnapshotClockBlock {
    bool tvPlaysAlerts = false;

    static SnapshotClockBlock decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const SnapshotClockBlock&, const SnapshotClockBlock&) = default;
};

// The backend's "auto_scene_switch" message; strict.
struct AutoSceneSwitchMessage {
    std::string type;
    std::int64_t sceneId = 0;
    std::optional<std::int64_t> actionSeat;
    std::optional<std::int64_t> targetSeat;
    std::optional<std::int64_t> offset;
    std::optional<std::string> reason;

    static platform::Result<AutoSceneSwitchMessage, DecodeError> decode(const nlohmann::json& value);
    // From the UTF-8 bytes of the whole message (size and nesting capped).
    static platform::Result<AutoSceneSwitchMessage, DecodeError> decodeBytes(std::string_view bytes);
    nlohmann::json encode() const;
    friend bool operator==(const AutoSceneSwitchMessage&, const AutoSceneSwitchMessage&) = default;
};

// One JSON value of any kind: after decoding always an integer, a float, a text
// or a flag (null, arrays and objects read as the empty text). Never fails.
struct AnyCodable {
    std::variant<std::int64_t, double, std::string, bool> value{std::string()};

    static AnyCodable decode(const nlohmann::json& value);
    nlohmann::json encode() const;

    const std::string* text() const { return std::get_if<std::string>(&value); }
    friend bool operator==(const AnyCodable&, const AnyCodable&) = default;
};
