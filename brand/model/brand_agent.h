#pragma once
// Brand studio operations requested by the room assistant through the
// backend's "brand_agent_command" messages. Main thread.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "core/game/json_value.h"

class BrandAgent {
public:
    static BrandAgent& shared();

    // Needs a non-empty "req_id" string (repeats of the last 64 are ignored);
    // reads "op" and "args". Returns the operation accepted, or none.
    std::optional<std::string> handleCommand(const JsonValue& message);

private:
    std::deque<std::string> seen_;  // the last 64 request ids
};
