#pragma once
// One event of the camera-relay bridge as the phone camera managers see it:
// a relay frame, a JSON message, or the news that the bridge reconnected.
#include <string>

#include "core/game/json_value.h"

struct CameraRelayEvent {
    enum class Kind { binary, json, bridgeReconnected };
    Kind kind = Kind::json;
    std::string bytes;  // binary: the frame as received
    JsonValue object;   // json: the whole message object
};
