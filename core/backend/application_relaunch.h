#pragma once
// Restarting the application: a detached copy of our own program (started
// directly, never through a shell) waits until this process has ended, then
// runs with the same arguments; this process quits as an operator's quit
// would. The old run stops its engine on the way out and the new run starts
// its own, so the two runs never supervise an engine at the same time.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/process/child_process.h"
#include "platform/result.h"

namespace core::backend {

struct RelaunchSettings {
    std::filesystem::path executable;    // our own program
    std::vector<std::string> arguments;  // this run's arguments, without argv[0]
    std::filesystem::path workingDirectory;
    std::chrono::milliseconds startDelay{1000};
    // Longest wait for this process to end; a run that is still alive then
    // (its quit was cancelled) is not joined by a second copy.
    std::chrono::milliseconds exitWaitLimit{60'000};
    // Asks the application to quit (its normal quit handling runs).
    std::function<void()> terminate;

    // Our program, this run's arguments and folder, and a quit of the main queue.
    static RelaunchSettings standard();
};

// The detached start the relaunch makes, for callers and tests.
platform::process::SpawnOptions relaunchSpawnOptions(const RelaunchSettings& settings);

// Starts the new copy, then asks this one to quit; a copy that cannot be
// started is logged and the application still quits.
void relaunchApplication(const RelaunchSettings& settings);

namespace AccountManager {
void relaunchApplication();
}

}  // namespace core::backend
