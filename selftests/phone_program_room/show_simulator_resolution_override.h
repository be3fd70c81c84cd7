#pragma once
// The program resolution the show simulator asks for while it switches the
// program format; while set it stands in for the "ProgramResolutionOverride"
// default. Any thread.
#include <optional>
#include <string>

std::optional<std::string> showSimulatorResolutionOverride();
void setShowSimulatorResolutionOverride(std::optional<std::string> value);
