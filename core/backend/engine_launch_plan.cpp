#include "core/backend/engine_launch_plan.h"

#include <unistd.h>

#include "platform/process/child_process.h"

namespace core::backend {
namespace fs = std::filesystem;
using platform::process::environmentEntry;
using platform::process::setEnvironmentEntry;

bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> findExecutableOnPath(const std::string& name, const char* inheritedPath) {
    const std::string search = std::string("/opt/homebrew/bin:/usr/local/bin:") + (inheritedPath ? inheritedPath : "");
    std::size_t start = 0;
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        if (end > start) {
            fs::path candidate = fs::path(search.substr(start, end - start)) / name;
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<EngineCommand> chooseEngineCommand(const fs::path& resourcesDir, const fs::path& projectRoot,
                                                 const fs::path& desktopProject, const IsExecutable& isExecutable,
                                                 const FindExecutable& findExecutable) {
    if (!resourcesDir.empty()) {
        const std::pair<const char*, const char*> packaged[] = {
            {"/feltcast-backend-x86_64/feltcast-backend", "🚀 Launching bundled x86_64 backend binary (--onedir)"},
            {"/feltcast-backend/feltcast-backend", "🚀 Launching bundled backend binary (--onedir)"},
            {"/feltcast-backend", "🚀 Launching bundled backend binary (--onefile legacy)"},
        };
        for (const auto& [suffix, line] : packaged) {
            fs::path candidate = resourcesDir.string() + suffix;
            if (isExecutable(candidate)) return EngineCommand{candidate, {}, line};
        }
    }
    const std::vector<std::string> script{projectRoot.string() + "/app.py"};
    for (const fs::path& venv : {fs::path(projectRoot.string() + "/.venv/bin/python3"),
                                 fs::path(desktopProject.string() + "/.venv/bin/python3")}) {
        if (isExecutable(venv))
            return EngineCommand{venv, script, "🚀 Launching backend via .venv python3 (" + venv.string() + ")"};
    }
    for (const char* fixed : {"/opt/homebrew/bin/python3", "/usr/local/bin/python3", "/usr/bin/python3"}) {
        if (isExecutable(fixed)) return EngineCommand{fixed, script, std::string("🚀 Launching backend via ") + fixed};
    }
    if (auto found = findExecutable("python3"))
        return EngineCommand{*found, script, "🚀 Launching backend via PATH python3: " + found->string()};
    return std::nullopt;
}

std::string shortSubject(const std::string& subject) {
    // Whole UTF-8 characters, so a cut never splits one.
    std::size_t bytes = 0;
    for (int chars = 0; chars < 6 && bytes < subject.size(); ++chars) {
        ++bytes;
        while (bytes < subject.size() && (static_cast<unsigned char>(subject[bytes]) & 0xC0) == 0x80) ++bytes;
    }
    return subject.substr(0, bytes) + "…";
}

EngineEnvironment buildEngineEnvironment(std::vector<std::string> inherited, const fs::path& workingDirectory,
                                         const fs::path& resourcesDir, const EngineEnvironmentInputs& inputs,
                                         const IsExecutable& isExecutable) {
    EngineEnvironment env{std::move(inherited), {}};
    auto& e = env.entries;
    auto log = [&](std::string line, Log::Level level = Log::Level::default_) { env.logLines.emplace_back(level, std::move(line)); };

    setEnvironmentEntry(e, "PATH", "/opt/homebrew/bin:/usr/local/bin:" + environmentEntry(e, "PATH").value_or(""));
    setEnvironmentEntry(e, "PYTHONPATH", workingDirectory.string());
    setEnvironmentEntry(e, "SENTRY_RELEASE",
                        "feltcast-engine@" + (inputs.shortVersion.empty() ? std::string("?") : inputs.shortVersion) + "+" +
                            (inputs.buildNumber.empty() ? std::string("?") : inputs.buildNumber));
    if (inputs.ffmpegPath) {
        setEnvironmentEntry(e, "FFMPEG_BIN", inputs.ffmpegPath->string());
        log("📦 FFMPEG_BIN → " + inputs.ffmpegPath->string());
    }
    if (!resourcesDir.empty()) {
        fs::path cloudflared = resourcesDir.string() + "/cloudflared";
        if (isExecutable(cloudflared)) {
            setEnvironmentEntry(e, "CLOUDFLARED_BIN", cloudflared.string());
            log("📦 CLOUDFLARED_BIN set to bundled: " + cloudflared.string());
        }
    }
    if (inputs.operatorSub && !inputs.operatorSub->empty()) {
        setEnvironmentEntry(e, "FELTCAST_OPERATOR_SUB", *inputs.operatorSub);
        log("🔑 FELTCAST_OPERATOR_SUB set (" + shortSubject(*inputs.operatorSub) + ")");
    } else {
        log("🔑 No Google account subject stored — remote access from the phone control app stays off until you sign in with Google");
    }
    setEnvironmentEntry(e, "FELTCAST_ACCOUNT_BINDING_PATH", inputs.accountBindingPath.string());
    log("🔗 FELTCAST_ACCOUNT_BINDING_PATH → " + inputs.accountBindingPath.string());
    bool dataRootSet = false;
    if (inputs.accountDataRoot) {
        setEnvironmentEntry(e, "FELTCAST_DATA_ROOT", inputs.accountDataRoot->string());
        log("📂 FELTCAST_DATA_ROOT → " + inputs.accountDataRoot->string());
        dataRootSet = true;
    }
    if (dataRootSet && inputs.cloudSyncEnabled) {
        setEnvironmentEntry(e, "FELTCAST_ACCOUNT_BUCKET", "feltcast-accounts");
        log("☁️ Cloud sync ON → feltcast-accounts/accounts/");
    }
    setEnvironmentEntry(e, "FELTCAST_RECORDINGS_BASE", inputs.recordingsDirectory.string());
    log("🎬 FELTCAST_RECORDINGS_BASE → " + inputs.recordingsDirectory.string());
    if (inputs.showSimulator) {
        setEnvironmentEntry(e, "FELTCAST_SIM_OFFLINE", "1");
        log("🧪 show simulator: engine outbound network OFF (loopback only)");
    }
    return env;
}

}  // namespace core::backend
