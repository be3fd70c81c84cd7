#pragma once
// Moving the application onto a newly signed-in account's data root. The
// data root of a run is fixed at start from the account signed in then; when
// a sign-in stores a subject whose data root is not the one in use, the
// application restarts itself, or, while the show is on air or recorded,
// tells the operator to restart after the show.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/lifecycle/toast_center.h"
#include "platform/dispatch/dispatch_queue.h"

namespace core::backend {

inline constexpr const char* kAccountSwitchToastKey = "account.switch.relaunch";

class AccountSwitch {
public:
    struct Dependencies {
        std::function<bool()> accountScopedData = [] { return false; };
        std::function<std::optional<std::filesystem::path>()> dataRootOfRun = [] { return std::nullopt; };
        std::filesystem::path accountsFolder;
        // On air (the broadcast session's active flag) or recording.
        std::function<bool()> isOnAir = [] { return false; };
        std::function<void(app::ToastModel)> showToast = [](app::ToastModel) {};
        std::function<void()> relaunchApplication = [] {};
        platform::dispatch::DispatchQueue mainQueue = platform::dispatch::DispatchQueue::main();
        std::chrono::milliseconds relaunchDelay{2000};
        std::chrono::milliseconds pendingResetDelay{10'000};
    };

    explicit AccountSwitch(Dependencies dependencies);
    static AccountSwitch& shared();

    // Any thread; touches only the file system and hands the rest to the
    // main queue. Called whenever a non-empty subject item is saved.
    void repointDataRootIfNeeded(const std::string& subject);
    // Main queue only. `from` is the data root's folder name, `to` the subject.
    void relaunchForAccountSwitch(const std::string& from, const std::string& to);

    // Main queue only.
    bool relaunchPending() const { return accountSwitchRelaunchPending_; }

private:
    Dependencies deps_;
    bool accountSwitchRelaunchPending_ = false;  // main queue only
};

// A folder "holds data" when one of the account's data files exists in it.
bool accountFolderHoldsData(const std::filesystem::path& folder);

}  // namespace core::backend
