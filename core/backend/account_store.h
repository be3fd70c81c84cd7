#pragma once
// The signed-in account: its keychain items (the Secret Service first, a
// private file as fallback), the binding file account_binding.json that the
// engine reads too, the defaults mirror, and `currentOperatorSub`, the answer
// to "who is signed in" that every per-account component asks.
//
// The Secret Service plays the original design's data-protection keychain
// and the 0600 file its legacy keychain: reads try the Secret Service first,
// a value found only in the file is written back, and when no Secret Service
// answers, writes go to the file for the rest of the run.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/services/log.h"
#include "platform/keychain/secret_store.h"

namespace platform {
class UserDefaults;
}
namespace platform::observe {
class NotificationCenter;
}

namespace core::backend {

inline constexpr Log::Category accountLog{"AccountManager"};
inline constexpr const char* kOperatorSubResolved = "FCOperatorSubResolved";

struct AccountItems {
    static constexpr const char* subject = "feltcast.account.sub";
    static constexpr const char* email = "feltcast.account.email";
    static constexpr const char* pendingSubject = "feltcast.account.pending_sub";
    static constexpr const char* pendingEmail = "feltcast.account.pending_email";
};

class AccountStore {
public:
    struct Dependencies {
        std::unique_ptr<platform::keychain::SecretStore> primary;  // the Secret Service
        std::unique_ptr<platform::keychain::SecretStore> legacy;   // the private file
        platform::UserDefaults* defaults = nullptr;
        platform::observe::NotificationCenter* notifications = nullptr;
        std::filesystem::path bindingFile;
        std::function<bool()> accountScopedData = [] { return false; };
        std::function<std::optional<std::filesystem::path>()> dataRootOfRun = [] { return std::nullopt; };
        // Called with a newly saved subject (the account switch relaunch).
        std::function<void(const std::string&)> repointDataRoot = [](const std::string&) {};
        std::function<bool()> isMainThread = [] { return false; };
        std::chrono::milliseconds backgroundReadBound{2000};
    };

    explicit AccountStore(Dependencies dependencies);
    static AccountStore& shared();

    // Keychain items.
    std::optional<std::string> readAccountItem(const std::string& name, bool deferLegacyOnMain);
    std::optional<std::string> readLegacyAccountItem(const std::string& name);
    void saveAccountItem(const std::string& name, const std::string& value);
    void deleteAccountItem(const std::string& name);

    // Binding file.
    const std::filesystem::path& accountBindingURL() const { return deps_.bindingFile; }
    std::optional<std::string> boundSubject() const;
    std::optional<std::string> boundEmail() const;
    std::optional<std::string> boundEmailForSubject(const std::string& subject) const;
    void writeAccountBinding(const std::string& subject);
    void stampBindingEmail(const std::string& email);
    void deleteAccountBinding();

    std::optional<std::string> currentOperatorSub();
    bool mayStampAccountEmail();

private:
    void dropShadowingItem(const std::string& name);
    void switchDataProtectionOff();
    bool dataProtectionUnavailable() const;
    void subjectSteps(const std::string& name, const std::string& value);

    Dependencies deps_;
    mutable std::mutex dataProtectionLock_;  // guards dataProtectionUnavailable_
    bool dataProtectionUnavailable_ = false;
};

// The account owner's type-level calls, on the shared store.
namespace AccountManager {
std::optional<std::string> currentOperatorSub();
std::filesystem::path accountBindingURL();
}  // namespace AccountManager

}  // namespace core::backend
