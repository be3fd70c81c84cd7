#include "selftests/phone_program_room/show_simulator_resolution_override.h"

#include <mutex>

namespace {
std::mutex overrideLock;  // guards overrideValue
std::optional<std::string> overrideValue;
}  // namespace

std::optional<std::string> showSimulatorResolutionOverride() {
    std::lock_guard guard(overrideLock);
    return overrideValue;
}

void setShowSimulatorResolutionOverride(std::optional<std::string> value) {
    std::lock_guard guard(overrideLock);
    overrideValue = std::move(value);
}
