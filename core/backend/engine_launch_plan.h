#pragma once
// What the launcher executes and with which environment: the engine's
// packaged layouts, a development checkout's Python, and the variables that
// hand the engine its data roots, tools and account.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/services/log.h"

namespace core::backend {

struct EngineCommand {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    std::string logLine;  // logged before the launch
};

using IsExecutable = std::function<bool(const std::filesystem::path&)>;
using FindExecutable = std::function<std::optional<std::filesystem::path>(const std::string&)>;

bool isExecutableFile(const std::filesystem::path& path);
// Searches "/opt/homebrew/bin:/usr/local/bin:" followed by the given PATH.
std::optional<std::filesystem::path> findExecutableOnPath(const std::string& name, const char* inheritedPath);

// The first candidate that is an executable file; none when nothing is found.
// An empty resources folder skips the packaged layouts.
std::optional<EngineCommand> chooseEngineCommand(const std::filesystem::path& resourcesDir,
                                                 const std::filesystem::path& projectRoot,
                                                 const std::filesystem::path& desktopProject,
                                                 const IsExecutable& isExecutable,
                                                 const FindExecutable& findExecutable);

// What the environment of the engine is built from.
struct EngineEnvironmentInputs {
    std::optional<std::filesystem::path> ffmpegPath;
    std::optional<std::string> operatorSub;
    std::filesystem::path accountBindingPath;
    std::optional<std::filesystem::path> accountDataRoot;
    bool cloudSyncEnabled = false;
    std::filesystem::path recordingsDirectory;
    bool showSimulator = false;
    std::string shortVersion;  // empty reads as "?"
    std::string buildNumber;   // empty reads as "?"
};

struct EngineEnvironment {
    std::vector<std::string> entries;
    std::vector<std::pair<Log::Level, std::string>> logLines;  // in the order written
};

EngineEnvironment buildEngineEnvironment(std::vector<std::string> inherited, const std::filesystem::path& workingDirectory,
                                         const std::filesystem::path& resourcesDir, const EngineEnvironmentInputs& inputs,
                                         const IsExecutable& isExecutable);

// The first six characters of a subject (all of it when shorter) and "…".
std::string shortSubject(const std::string& subject);

}  // namespace core::backend
