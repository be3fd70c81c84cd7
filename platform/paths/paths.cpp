#include "platform/paths/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace platform::paths {
namespace fs = std::filesystem;
namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// XDG variables count only when set to an absolute path.
fs::path xdgOr(const char* variable, const char* fallbackUnderHome) {
    const std::string value = env(variable);
    if (!value.empty() && value.front() == '/') return fs::path(value);
    return home() / fallbackUnderHome;
}

// XDG_DESKTOP_DIR="$HOME/Desktop" as xdg-user-dirs writes it.
fs::path desktopFromUserDirs() {
    std::ifstream file(preferences() / "user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        constexpr std::string_view key = "XDG_DESKTOP_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME/", 0) == 0) return home() / value.substr(6);
        if (value == "$HOME") return home();
        if (!value.empty() && value.front() == '/') return fs::path(value);
    }
    return {};
}

}  // namespace

fs::path home() {
    const std::string value = env("HOME");
    if (!value.empty()) return fs::path(value);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return fs::path(entry->pw_dir);
    return fs::path("/");
}

fs::path applicationSupport() { return xdgOr("XDG_DATA_HOME", ".local/share"); }
fs::path logs() { return xdgOr("XDG_STATE_HOME", ".local/state"); }
fs::path preferences() { return xdgOr("XDG_CONFIG_HOME", ".config"); }
fs::path caches() { return xdgOr("XDG_CACHE_HOME", ".cache"); }

fs::path desktop() {
    const std::string value = env("XDG_DESKTOP_DIR");
    if (!value.empty() && value.front() == '/') return fs::path(value);
    if (auto fromFile = desktopFromUserDirs(); !fromFile.empty()) return fromFile;
    return home() / "Desktop";
}

fs::path temporary() {
    const std::string value = env("TMPDIR");
    if (!value.empty() && value.front() == '/') return fs::path(value);
    return fs::path("/tmp");
}

fs::path runtime() {
    const std::string value = env("XDG_RUNTIME_DIR");
    if (!value.empty() && value.front() == '/') return fs::path(value);
    return temporary();
}

fs::path executable() {
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

fs::path resources() {
    const std::string value = env("FC_RESOURCES_DIR");
    if (!value.empty()) return fs::path(value);
    std::error_code error;
    const auto installed = executable().parent_path().parent_path() / "share" / "feltcast";
    if (fs::is_directory(installed, error)) return installed;
    return fs::path(FC_BUILD_RESOURCES_DIR);
}

fs::path resolveHomeRelative(std::string_view platformPath) {
    static const std::array<std::pair<std::string_view, fs::path (*)()>, 6> folders{{
        {"Library/Application Support", applicationSupport},
        {"Library/Logs", logs},
        {"Library/Preferences", preferences},
        {"Library/Caches", caches},
        {"Desktop", desktop},
        {"tmp", temporary},
    }};
    std::string_view rest = platformPath;
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    for (const auto& [prefix, base] : folders) {
        if (rest.substr(0, prefix.size()) != prefix) continue;
        std::string_view tail = rest.substr(prefix.size());
        if (!tail.empty() && tail.front() != '/') continue;
        while (!tail.empty() && tail.front() == '/') tail.remove_prefix(1);
        return tail.empty() ? base() : base() / fs::path(tail);
    }
    return home() / fs::path(rest);
}

}  // namespace platform::paths
