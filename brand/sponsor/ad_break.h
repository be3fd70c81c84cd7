#pragma once
// The sponsor ad break: the backend's ad-break block and the break on air.
#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "core/game/json_value.h"
#include "platform/result.h"

// The snapshot's "ad_break" block; fails only when the value is not an object.
// The ad-break controller reads its members.
struct AdBreakWire {
    JsonValue fields;

    static platform::Result<AdBreakWire, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const AdBreakWire&, const AdBreakWire&) = default;
};

// The ad break on air, as the render state carries it.
struct AdBreakOnAir {
    std::int64_t generation = 0;
    double shownAt = 0;
    std::optional<double> hiddenAt;

    friend bool operator==(const AdBreakOnAir&, const AdBreakOnAir&) = default;
};
