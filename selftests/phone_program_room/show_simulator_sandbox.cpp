#include "selftests/phone_program_room/show_simulator_sandbox.h"

#include <cstdlib>
#include <string_view>

namespace selftests {

std::optional<std::filesystem::path> resolveShowSimulatorSandboxRoot(const char* showSim, const char* sandboxRoot) {
    if (!showSim || std::string_view(showSim) != "1") return std::nullopt;
    if (!sandboxRoot || !*sandboxRoot) return std::nullopt;
    std::filesystem::path root(sandboxRoot);
    std::error_code ignored;
    std::filesystem::create_directories(root, ignored);
    return root;
}

const std::optional<std::filesystem::path>& showSimulatorSandboxRoot() {
    static const std::optional<std::filesystem::path> root =
        resolveShowSimulatorSandboxRoot(std::getenv("FC_SHOW_SIM"), std::getenv("FC_SANDBOX_DATA_ROOT"));
    return root;
}

}  // namespace selftests
