#pragma once
// Tool requests of the room assistant for cameras, audio, booth and stream,
// sent by the backend as "camera_control_command" messages. Main thread.
#include <optional>
#include <string>

#include "core/game/json_value.h"
#include "features/agent/request_id_memory.h"

class CameraControlAgent {
public:
    static CameraControlAgent& shared();

    // Needs a non-empty "req_id" string (repeats of the last 64 are ignored);
    // reads "op" and "args". Returns the operation accepted, or none.
    std::optional<std::string> handleCommand(const JsonValue& message);

private:
    RequestIdMemory seen_{64};
};
