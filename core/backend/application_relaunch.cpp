#include "core/backend/application_relaunch.h"

#include <unistd.h>

#include <fstream>

#include "core/backend/account_store.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_queue.h"
#include "platform/paths/paths.h"

namespace core::backend {
namespace fs = std::filesystem;

namespace {

// This run's arguments from /proc/self/cmdline (NUL-separated), argv[0] left
// out. The file reports no size, so it is read to its end.
std::vector<std::string> ownArguments() {
    std::vector<std::string> arguments;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    bool first = true;
    while (std::getline(cmdline, argument, '\0')) {
        if (!first) arguments.push_back(argument);
        first = false;
    }
    return arguments;
}

}  // namespace

RelaunchSettings RelaunchSettings::standard() {
    RelaunchSettings settings;
    settings.executable = platform::paths::executable();
    settings.arguments = ownArguments();
    std::error_code ignored;
    settings.workingDirectory = fs::current_path(ignored);
    settings.terminate = [] {
        platform::dispatch::DispatchQueue::main().async([] { platform::dispatch::MainQueue::quit(); });
    };
    return settings;
}

platform::process::SpawnOptions relaunchSpawnOptions(const RelaunchSettings& settings) {
    platform::process::SpawnOptions options;
    options.executable = settings.executable;
    options.arguments = settings.arguments;
    options.workingDirectory = settings.workingDirectory;
    options.environment = platform::process::currentEnvironment();
    options.detached = true;
    options.startDelay = settings.startDelay;
    options.startAfterExitOf = ::getpid();
    options.exitWaitLimit = settings.exitWaitLimit;
    return options;
}

void relaunchApplication(const RelaunchSettings& settings) {
    auto started = platform::process::ChildProcess::spawnDetached(relaunchSpawnOptions(settings));
    if (!started)
        Log::write(accountLog, "[" + std::string(accountLog.displayName) + "] relaunch could not start " +
                                   settings.executable.string() + ": " + started.error(),
                   Log::Level::warning);
    if (settings.terminate) settings.terminate();
}

namespace AccountManager {
void relaunchApplication() { core::backend::relaunchApplication(RelaunchSettings::standard()); }
}  // namespace AccountManager

}  // namespace core::backend
