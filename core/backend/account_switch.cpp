#include "core/backend/account_switch.h"

#include "core/backend/account_store.h"
#include "core/backend/application_relaunch.h"
#include "core/backend/engine_launch_plan.h"
#include "core/services/project_paths.h"
#include "video/compositor/broadcast_session.h"
#include "video/recording/main_recorder.h"

namespace core::backend {
namespace fs = std::filesystem;

bool accountFolderHoldsData(const fs::path& folder) {
    std::error_code error;
    for (const char* file : {"db/kbx.sqlite3", "config.json", "config"})
        if (fs::exists(folder / file, error)) return true;
    return false;
}

AccountSwitch::AccountSwitch(Dependencies dependencies) : deps_(std::move(dependencies)) {}

AccountSwitch& AccountSwitch::shared() {
    static AccountSwitch instance = [] {
        Dependencies deps;
        deps.accountScopedData = [] { return ProjectPaths::accountScopedDataEnabled(); };
        deps.dataRootOfRun = [] { return ProjectPaths::accountDataRootIfFixed(); };
        deps.accountsFolder = ProjectPaths::accountsFolder();
        deps.isOnAir = [] {
            return video::BroadcastSession::shared().isLive() || video::MainRecorder::shared().isRecording.get();
        };
        deps.showToast = [](app::ToastModel toast) { app::ToastCenter::shared().show(std::move(toast)); };
        deps.relaunchApplication = [] { AccountManager::relaunchApplication(); };
        return AccountSwitch(std::move(deps));
    }();
    return instance;
}

void AccountSwitch::repointDataRootIfNeeded(const std::string& subject) {
    if (subject.empty() || !deps_.accountScopedData()) return;
    const auto dataRoot = deps_.dataRootOfRun();
    if (!dataRoot) return;
    const std::string root = dataRoot->filename().string();
    // The folder the next run would open for this subject (a subject that is
    // not a safe folder name maps to the signed-out folder there too).
    const fs::path target = ProjectPaths::rules::accountFolder(deps_.accountsFolder, subject);
    if (target.filename() == root) return;
    if (root == "_local" && !accountFolderHoldsData(target)) return;
    deps_.mainQueue.async([this, root, subject] { relaunchForAccountSwitch(root, subject); });
}

void AccountSwitch::relaunchForAccountSwitch(const std::string& from, const std::string& to) {
    if (accountSwitchRelaunchPending_) return;
    accountSwitchRelaunchPending_ = true;
    if (deps_.isOnAir()) {
        // No relaunch in this run: the flag stays set until the process ends.
        deps_.showToast(app::makeToast(
            "Restart Feltcast after the show",
            "You switched accounts. Until Feltcast restarts, settings still save to the previous account.", 0,
            std::string(kAccountSwitchToastKey), app::ToastSeverity::warning));
        return;
    }
    Log::write(accountLog,
               "[" + std::string(accountLog.displayName) + "] Account switch (" + shortSubject(from) + " → " +
                   shortSubject(to) + "): relaunching to repoint the per-account data root",
               Log::Level::info);
    deps_.showToast(app::makeToast(from == "_local" ? "Finishing sign-in" : "Switching accounts",
                                   "Feltcast will restart to load this account's data.", 4,
                                   std::string(kAccountSwitchToastKey), app::ToastSeverity::info));
    deps_.mainQueue.asyncAfter(deps_.relaunchDelay, [this] { deps_.relaunchApplication(); });
    deps_.mainQueue.asyncAfter(deps_.pendingResetDelay, [this] { accountSwitchRelaunchPending_ = false; });
}

}  // namespace core::backend
