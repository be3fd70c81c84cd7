#pragma once
// Where the application's files live: the project root, the data roots
// (base, per-account, sandbox, effective), the recordings folder and the
// ffmpeg tool. Process-wide values are computed once, on first use; a change
// of sign-in, environment or defaults takes effect at the next launch.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace core::ProjectPaths {

using std::filesystem::path;

// The fixed locations, resolved to their Linux homes.
path desktopProjectFolder();     // ~/Desktop/Feltcast
path applicationSupportFolder(); // "Library/Application Support/Feltcast"
path accountsFolder();           // applicationSupportFolder()/accounts
path defaultRecordingsFolder();  // ~/Desktop/Feltcast Recordings

bool isDistributed();
const path& root();
inline const path& projectRoot() { return root(); }
const path& baseDataRoot();
bool accountScopedDataEnabled();
inline bool accountScopedData() { return accountScopedDataEnabled(); }
bool cloudSyncEnabled();
const std::optional<path>& accountDataRoot();
// The account data root when it has already been fixed, without fixing it.
// The account store's subject steps use it: they can run while the data root
// is being fixed (a subject found only in the file store is written back
// during the lookup that fixes it), and a root not fixed yet will be made from
// the subject just stored, so there is nothing to repoint.
std::optional<path> accountDataRootIfFixed();
const std::optional<path>& sandboxDataRoot();
const path& dataRoot();
const std::optional<path>& ffmpegPath();

bool forceStartupSignIn();
std::optional<path> findTool(const std::string& name, const std::string& packagedRelativePath);

std::optional<std::string> recordingsCustomParent();
bool recordingsCustomParentUnavailable();
path recordingsDirectoryPath();

// The rules behind the values, with their inputs given, for tests and for
// callers that must not touch the process-wide values.
namespace rules {

// The first of `start` and its parents (8 folders in all) that holds
// "app.py"; stops at the file-system root.
std::optional<path> ancestryRoot(const path& start);
path resolveRoot(const path& appParent, const path& desktopProject, bool distributed, const path& resources);

// env: the variable's value when set. defaultsValue: the defaults Bool when set.
bool switchValue(const char* env, std::optional<bool> defaultsValue);
bool forceStartupSignIn(const char* env, std::optional<bool> defaultsValue);

// An account subject may name a folder only when it is 1 to 255 characters
// of [A-Za-z0-9._-] and not "." or "..".
bool isSafeAccountFolderName(const std::string& subject);
path accountFolder(const path& accountsFolder, const std::optional<std::string>& subject);

path recordingsDirectory(const std::optional<path>& showSimRoot, const std::optional<std::string>& customParent,
                         const path& defaultFolder);

std::optional<path> findTool(const std::string& name, const std::string& packagedRelativePath, const path& resources,
                             const char* pathVariable, const std::function<bool(const path&)>& isExecutable);

}  // namespace rules
}  // namespace core::ProjectPaths
