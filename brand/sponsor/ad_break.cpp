#include "brand/sponsor/ad_break.h"

#include <nlohmann/json.hpp>

platform::Result<AdBreakWire, DecodeError> AdBreakWire::decode(const nlohmann::json& value) {
    if (!value.is_object()) return platform::Err(DecodeError{"ad_break: expected object"});
    return AdBreakWire{JsonValue(value)};
}

nlohmann::json AdBreakWire::encode() const { return fields.json(); }
