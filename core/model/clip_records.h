#pragma once
// The clip and caster blocks of the game snapshot, carried for the clip and
// caster features: the casters' mark, the summaries of clipped hands and their winners.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "core/game/json_value.h"
#include "platform/result.h"

// Fails only when the value is not an object; its members are kept as sent.
struct CasterMarkWire {
    JsonValue fields;

    static platform::Result<CasterMarkWire, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const CasterMarkWire&, const CasterMarkWire&) = default;
};

// A summary of one clipped hand; fails when the value is not an object.
struct ClipHandSummary {
    JsonValue fields;

    static platform::Result<ClipHandSummary, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const ClipHandSummary&, const ClipHandSummary&) = default;
};

// One winner of the clipped hand; strict.
struct ClipWinnerWire {
    std::int64_t seatId = 0;
    std::string name;
    std::optional<double> won;

    static platform::Result<ClipWinnerWire, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const ClipWinnerWire&, const ClipWinnerWire&) = default;
};
