#pragma once
// The show simulator's sandbox data root: when FC_SHOW_SIM is "1" and
// FC_SANDBOX_DATA_ROOT is set and not empty, that folder (created with its
// parents; a failure is ignored). Computed once per process.
#include <filesystem>
#include <optional>

namespace selftests {

const std::optional<std::filesystem::path>& showSimulatorSandboxRoot();
inline const std::optional<std::filesystem::path>& showSimSandboxRoot() { return showSimulatorSandboxRoot(); }

// The rule itself, for the given environment values (null when unset).
std::optional<std::filesystem::path> resolveShowSimulatorSandboxRoot(const char* showSim, const char* sandboxRoot);

}  // namespace selftests
