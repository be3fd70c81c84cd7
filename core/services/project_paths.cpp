#include "core/services/project_paths.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string_view>

#include "core/backend/account_store.h"
#include "core/services/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/once.h"
#include "platform/paths/paths.h"
#include "selftests/phone_program_room/show_simulator_sandbox.h"

namespace core::ProjectPaths {
namespace fs = std::filesystem;

namespace {

bool pathExists(const path& p) {
    std::error_code error;
    return fs::exists(p, error);
}

void createFolder(const path& p) {
    std::error_code ignored;
    fs::create_directories(p, ignored);
}

bool executableFile(const path& p) {
    std::error_code error;
    return fs::is_regular_file(p, error) && ::access(p.c_str(), X_OK) == 0;
}

void logGeneral(const std::string& line, Log::Level level = Log::Level::default_) { Log::write(Log::general, line, level); }

path appParent() { return platform::paths::executable().parent_path(); }

}  // namespace

namespace rules {

std::optional<path> ancestryRoot(const path& start) {
    path folder = start;
    for (int checked = 0; checked < 8 && !folder.empty(); ++checked) {
        if (pathExists(folder / "app.py")) return folder;
        if (folder.parent_path() == folder) break;
        folder = folder.parent_path();
    }
    return std::nullopt;
}

path resolveRoot(const path& parent, const path& desktopProject, bool distributed, const path& resources) {
    if (auto found = ancestryRoot(parent)) {
        logGeneral("📂 ProjectPaths: Resolved root from bundle ancestry → " + found->string());
        return *found;
    }
    if (pathExists(desktopProject / "app.py")) {
        logGeneral("📂 ProjectPaths: Resolved root from Desktop → " + desktopProject.string());
        return desktopProject;
    }
    if (distributed && !resources.empty()) {
        logGeneral("📂 ProjectPaths: Running in distributed mode → " + resources.string());
        return resources;
    }
    logGeneral("⚠️ ProjectPaths: Could not find project root (no app.py). Falling back to " + parent.string(),
               Log::Level::warning);
    return parent;
}

bool switchValue(const char* env, std::optional<bool> defaultsValue) {
    if (env) return std::string_view(env) == "1";
    return defaultsValue.value_or(true);
}

bool forceStartupSignIn(const char* env, std::optional<bool> defaultsValue) {
    if (env && std::string_view(env) == "1") return true;
    return defaultsValue.value_or(false);
}

bool isSafeAccountFolderName(const std::string& subject) {
    if (subject.empty() || subject.size() > 255 || subject == "." || subject == "..") return false;
    for (unsigned char c : subject) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

path accountFolder(const path& accounts, const std::optional<std::string>& subject) {
    if (!subject || subject->empty()) return accounts / "_local";
    if (!isSafeAccountFolderName(*subject)) {
        logGeneral("⚠️ ProjectPaths: account subject is not a safe folder name; using the signed-out folder",
                   Log::Level::warning);
        return accounts / "_local";
    }
    return accounts / *subject;
}

path recordingsDirectory(const std::optional<path>& showSimRoot, const std::optional<std::string>& customParent,
                         const path& defaultFolder) {
    if (showSimRoot) return *showSimRoot / "Recordings";
    if (customParent) {
        std::error_code error;
        path parent(*customParent);
        if (fs::is_directory(parent, error)) {
            if (parent.filename() == "Feltcast Recordings") return parent;
            return parent / "Feltcast Recordings";
        }
    }
    return defaultFolder;
}

std::optional<path> findTool(const std::string& name, const std::string& packagedRelativePath, const path& resources,
                             const char* pathVariable, const std::function<bool(const path&)>& isExecutable) {
    if (!resources.empty()) {
        path bundled = resources / packagedRelativePath;
        if (isExecutable(bundled)) {
            logGeneral("📦 " + name + ": using bundled → " + bundled.string());
            return bundled;
        }
    }
    for (const char* folder : {"/opt/homebrew/bin/", "/usr/local/bin/"}) {
        path candidate = path(std::string(folder) + name);
        if (isExecutable(candidate)) {
            logGeneral("🍺 " + name + ": using Homebrew → " + candidate.string());
            return candidate;
        }
    }
    const std::string search = pathVariable ? pathVariable : "/usr/bin:/bin:/usr/local/bin:/opt/homebrew/bin";
    std::size_t start = 0;
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        if (end > start) {
            path candidate = path(search.substr(start, end - start)) / name;
            if (isExecutable(candidate)) {
                logGeneral("🔍 " + name + ": found on PATH → " + candidate.string());
                return candidate;
            }
        }
        start = end + 1;
    }
    logGeneral("❌ " + name + ": not found in bundle, Homebrew, or PATH", Log::Level::error);
    return std::nullopt;
}

}  // namespace rules

path desktopProjectFolder() { return platform::paths::resolveHomeRelative("Desktop/Feltcast"); }
path applicationSupportFolder() { return platform::paths::resolveHomeRelative("Library/Application Support/Feltcast"); }
path accountsFolder() { return applicationSupportFolder() / "accounts"; }
path defaultRecordingsFolder() { return platform::paths::resolveHomeRelative("Desktop/Feltcast Recordings"); }

bool isDistributed() {
    static const bool distributed = [] {
        const path resources = platform::paths::resources();
        return !resources.empty() && pathExists(resources / "feltcast-backend");
    }();
    return distributed;
}

const path& root() {
    static platform::dispatch::Lazy<path> value([] {
        return rules::resolveRoot(appParent(), desktopProjectFolder(), isDistributed(), platform::paths::resources());
    });
    return value.get();
}

const path& baseDataRoot() {
    static platform::dispatch::Lazy<path> value([] {
        if (!isDistributed()) return root();
        if (pathExists(desktopProjectFolder() / "app.py")) {
            logGeneral("📂 ProjectPaths: dataRoot (distributed, dev machine) → " + desktopProjectFolder().string());
            return desktopProjectFolder();
        }
        createFolder(applicationSupportFolder());
        logGeneral("📂 ProjectPaths: dataRoot (distributed) → " + applicationSupportFolder().string());
        return applicationSupportFolder();
    });
    return value.get();
}

bool accountScopedDataEnabled() {
    static const bool on = rules::switchValue(std::getenv("FC_ACCOUNT_SCOPED"),
                                              platform::UserDefaults::standard().boolean("feltcast.accountScopedData"));
    return on;
}

bool cloudSyncEnabled() {
    static const bool on = selftests::showSimulatorSandboxRoot()
                               ? false
                               : rules::switchValue(std::getenv("FC_CLOUD_SYNC"),
                                                    platform::UserDefaults::standard().boolean("feltcast.cloudSync"));
    return on;
}

namespace {

// Set once the account data root has been fixed; read without waiting for it.
std::atomic<const std::optional<path>*> fixedAccountDataRoot{nullptr};

const std::optional<path>& accountDataRootValue() {
    static platform::dispatch::Lazy<std::optional<path>> value([]() -> std::optional<path> {
        if (const auto& sim = selftests::showSimulatorSandboxRoot()) return *sim;
        if (!accountScopedDataEnabled()) return std::nullopt;
        path folder = rules::accountFolder(accountsFolder(), backend::AccountManager::currentOperatorSub());
        createFolder(folder);
        logGeneral("📂 ProjectPaths: account-scoped dataRoot → " + folder.string());
        return folder;
    });
    return value.get();
}

}  // namespace

const std::optional<path>& accountDataRoot() {
    const auto& root = accountDataRootValue();
    fixedAccountDataRoot.store(&root, std::memory_order_release);
    return root;
}

std::optional<path> accountDataRootIfFixed() {
    const auto* fixed = fixedAccountDataRoot.load(std::memory_order_acquire);
    return fixed ? *fixed : std::nullopt;
}

const std::optional<path>& sandboxDataRoot() {
    static const std::optional<path> value = []() -> std::optional<path> {
        const char* shot = std::getenv("FC_BRAND_STUDIO_SHOT");
        const char* sim = std::getenv("FC_SHOW_SIM");
        if (!shot && !(sim && std::string_view(sim) == "1")) return std::nullopt;
        const char* root = std::getenv("FC_SANDBOX_DATA_ROOT");
        if (!root || !*root) return std::nullopt;
        createFolder(root);
        return path(root);
    }();
    return value;
}

const path& dataRoot() {
    static platform::dispatch::Lazy<path> value([] {
        if (const auto& sandbox = sandboxDataRoot()) {
            logGeneral("📂 ProjectPaths: SANDBOX dataRoot (harness / show simulator) → " + sandbox->string());
            return *sandbox;
        }
        if (const auto& account = accountDataRoot()) return *account;
        return baseDataRoot();
    });
    return value.get();
}

const std::optional<path>& ffmpegPath() {
    static platform::dispatch::Lazy<std::optional<path>> value([] { return findTool("ffmpeg", "ffmpeg/ffmpeg"); });
    return value.get();
}

bool forceStartupSignIn() {
    return rules::forceStartupSignIn(std::getenv("FC_FORCE_STARTUP_SIGNIN"),
                                     platform::UserDefaults::standard().boolean("FCForceStartupSignIn"));
}

std::optional<path> findTool(const std::string& name, const std::string& packagedRelativePath) {
    return rules::findTool(name, packagedRelativePath, platform::paths::resources(), std::getenv("PATH"), executableFile);
}

std::optional<std::string> recordingsCustomParent() {
    auto value = platform::UserDefaults::standard().string("feltcast.recordingsCustomParent");
    if (!value || value->empty()) return std::nullopt;
    return value;
}

bool recordingsCustomParentUnavailable() {
    auto parent = recordingsCustomParent();
    if (!parent) return false;
    std::error_code error;
    return !fs::is_directory(*parent, error);
}

path recordingsDirectoryPath() {
    return rules::recordingsDirectory(selftests::showSimulatorSandboxRoot(), recordingsCustomParent(),
                                      defaultRecordingsFolder());
}

}  // namespace core::ProjectPaths
