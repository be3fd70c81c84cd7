#pragma once
// The standard folders the code names, mapped to their Linux homes in one
// place: application support → XDG data, logs → XDG state, preferences → XDG
// config, caches → XDG cache, the desktop → the XDG desktop folder. Read from
// the environment on every call, so tests can point them elsewhere.
#include <filesystem>
#include <string_view>

namespace platform::paths {

std::filesystem::path home();
std::filesystem::path applicationSupport();  // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path logs();                // $XDG_STATE_HOME, else ~/.local/state
std::filesystem::path preferences();         // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path caches();              // $XDG_CACHE_HOME, else ~/.cache
std::filesystem::path desktop();             // XDG_DESKTOP_DIR (env or user-dirs.dirs), else ~/Desktop
std::filesystem::path temporary();           // $TMPDIR, else /tmp
std::filesystem::path runtime();             // $XDG_RUNTIME_DIR, else the temporary folder

// The program's own executable, from /proc/self/exe.
std::filesystem::path executable();
// The application's resources: $FC_RESOURCES_DIR, else share/feltcast beside
// an installed binary, else the build tree's resources folder.
std::filesystem::path resources();

// A path written relative to the home folder in the original platform's
// layout ("Library/Logs/Feltcast", "Library/Application Support/Feltcast",
// "Desktop/Feltcast Recordings") resolved to its Linux home. Paths outside
// the known folders stay relative to the home folder.
std::filesystem::path resolveHomeRelative(std::string_view platformPath);

}  // namespace platform::paths
