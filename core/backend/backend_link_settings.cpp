#include <charconv>
#include <cstdlib>
#include <cstring>

#include "app/lifecycle/toast_center.h"
#include "core/backend/account_store.h"
#include "core/backend/backend_launcher.h"
#include "core/services/project_paths.h"
#include "features/diagnostics/crash_reporter.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/paths/paths.h"
#include "selftests/phone_program_room/show_simulator_sandbox.h"
#include "video/codecs/program_handoff_stamp.h"
#include "video/planning/broadcast_status_monitor.h"

namespace core::backend {
namespace {

constexpr const char* kStallToastKey = "backend.unresponsive.live";

}  // namespace

std::uint16_t backendPortSetting() {
    const char* text = std::getenv("FC_BACKEND_PORT");
    if (!text || !*text) return 3000;
    unsigned value = 0;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    if (error != std::errc() || *end != '\0' || value == 0 || value > 65535) return 3000;
    return static_cast<std::uint16_t>(value);
}

BackendLinkSettings BackendLinkSettings::standard() {
    BackendLinkSettings settings;
    settings.port = backendPortSetting();
    settings.resourcesDir = platform::paths::resources();
    settings.projectRoot = ProjectPaths::projectRoot();
    settings.desktopProject = ProjectPaths::desktopProjectFolder();
    settings.logsDir = platform::paths::resolveHomeRelative("Library/Logs/Feltcast");
    settings.forceStartupSignIn = [] { return ProjectPaths::forceStartupSignIn(); };
    settings.environmentInputs = [] {
        EngineEnvironmentInputs inputs;
        inputs.ffmpegPath = ProjectPaths::ffmpegPath();
        inputs.operatorSub = AccountManager::currentOperatorSub();
        inputs.accountBindingPath = AccountManager::accountBindingURL();
        inputs.accountDataRoot = ProjectPaths::accountDataRoot();
        inputs.cloudSyncEnabled = ProjectPaths::cloudSyncEnabled();
        inputs.recordingsDirectory = ProjectPaths::recordingsDirectoryPath();
        inputs.showSimulator = selftests::showSimSandboxRoot().has_value();
        inputs.shortVersion = "0.1.0";
        inputs.buildNumber = "";
        return inputs;
    };
    // The flags are published on the main thread; their values are read
    // under their own lock, so the launcher never waits for the main thread.
    settings.isLive = [] { return video::BroadcastStatusMonitor::shared().isLive(); };
    settings.handoff = [] {
        auto reading = video::ProgramHandoffStamp::shared().read();
        return Handoff{reading.noSendYet, reading.lastSend};
    };
    settings.sendCrashReport = [](const std::string& reason) {
        platform::dispatch::DispatchQueue::main().async(
            [reason] { features::CrashReporter::shared().sendReport(reason, true); });
    };
    settings.showStallToast = [] {
        platform::dispatch::DispatchQueue::main().async([] {
            app::ToastCenter::shared().show(app::makeToast(
                "The game engine stopped responding",
                "Your stream is still going. The phone control app will not respond until the engine recovers, "
                "or until you stop the stream and the engine restarts.",
                0, std::string(kStallToastKey), app::ToastSeverity::critical));
        });
    };
    settings.dismissStallToast = [] {
        platform::dispatch::DispatchQueue::main().async([] { app::ToastCenter::shared().dismiss(kStallToastKey); });
    };
    return settings;
}

}  // namespace core::backend
