#include "core/backend/account_store.h"

#include <sys/stat.h>

#include <condition_variable>
#include <nlohmann/json.hpp>

#include "core/backend/account_switch.h"
#include "core/backend/engine_launch_plan.h"
#include "core/services/project_paths.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_queue.h"
#include "platform/files/atomic_write.h"
#include "platform/observe/notification_center.h"

namespace core::backend {
namespace fs = std::filesystem;
using namespace platform::keychain;

namespace {

constexpr const char* kMirrorKey = "Feltcast.operatorSubMirror";
constexpr const char* kLocalAdoptKey = "feltcast.localAdoptPendingSub";
constexpr const char* kWrittenBy = "AccountManager";
constexpr std::size_t kMaxBindingBytes = 64 * 1024;

void info(const std::string& line) { Log::write(accountLog, line, Log::Level::info); }
void warn(const std::string& line) { Log::write(accountLog, line, Log::Level::warning); }

bool isUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

std::optional<nlohmann::json> readBinding(const fs::path& file) {
    auto bytes = platform::files::readFile(file, kMaxBindingBytes);
    if (!bytes) return std::nullopt;
    auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<std::string> nonEmptyString(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    auto text = found->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

AccountStore::AccountStore(Dependencies dependencies) : deps_(std::move(dependencies)) {}

AccountStore& AccountStore::shared() {
    static AccountStore* store = [] {
        Dependencies deps;
        const fs::path support = ProjectPaths::applicationSupportFolder();
        std::error_code ignored;
        fs::create_directories(support, ignored);
        deps.primary = makeSecretServiceStore("com.feltcast.account");
        // In the Application Support root, never in an account's folder, whose
        // name the stored subject itself decides.
        deps.legacy = makeFileStore(support / "keychain.json");
        deps.defaults = &platform::UserDefaults::standard();
        deps.notifications = &platform::observe::NotificationCenter::defaultCenter();
        deps.bindingFile = support / "account_binding.json";
        deps.accountScopedData = [] { return ProjectPaths::accountScopedDataEnabled(); };
        deps.dataRootOfRun = [] { return ProjectPaths::accountDataRootIfFixed(); };
        deps.isMainThread = [] { return platform::dispatch::isMainThread(); };
        deps.repointDataRoot = [](const std::string& subject) {
            AccountSwitch::shared().repointDataRootIfNeeded(subject);
        };
        auto* made = new AccountStore(std::move(deps));  // lives for the whole run
        // Probe result: without a Secret Service every write goes to the file.
        if (made->deps_.primary->read("feltcast.probe").status == statusUnavailable) made->switchDataProtectionOff();
        return made;
    }();
    return *store;
}

bool AccountStore::dataProtectionUnavailable() const {
    std::lock_guard guard(dataProtectionLock_);
    return dataProtectionUnavailable_;
}

void AccountStore::switchDataProtectionOff() {
    {
        std::lock_guard guard(dataProtectionLock_);
        if (dataProtectionUnavailable_) return;
        dataProtectionUnavailable_ = true;
    }
    warn("[KC] data-protection keychain writes unavailable for this binary (-34018) — using the legacy keychain for the rest of this session");
}

// ---- keychain items ---------------------------------------------------------

std::optional<std::string> AccountStore::readAccountItem(const std::string& name, bool deferLegacyOnMain) {
    auto result = deps_.primary->read(name);
    if (result.status == statusOk && result.value && isUtf8(*result.value)) {
        info("[KC] read DP OK account=" + name + " bytes=" + std::to_string(result.value->size()));
        return result.value;
    }
    info("[KC] read DP miss account=" + name + " status=" + std::to_string(result.status));
    if (deferLegacyOnMain && deps_.isMainThread()) {
        info("[KC] deferring legacy fallback off-main account=" + name);
        platform::dispatch::DispatchQueue::global(platform::dispatch::QoS::utility).async([this, name] {
            (void)readLegacyAccountItem(name);
        });
        return std::nullopt;
    }
    return readLegacyAccountItem(name);
}

std::optional<std::string> AccountStore::readLegacyAccountItem(const std::string& name) {
    auto result = deps_.legacy->read(name);
    if (result.status == statusOk && result.value && isUtf8(*result.value)) {
        info("[KC] read legacy HIT account=" + name + " bytes=" + std::to_string(result.value->size()));
        saveAccountItem(name, *result.value);
        return result.value;
    }
    info("[KC] read legacy miss account=" + name + " status=" + std::to_string(result.status));
    return std::nullopt;
}

void AccountStore::subjectSteps(const std::string& name, const std::string& value) {
    deps_.defaults->set(kMirrorKey, value);
    writeAccountBinding(value);
    deps_.notifications->post(kOperatorSubResolved);
    if (deps_.accountScopedData()) {
        auto root = deps_.dataRootOfRun();
        if (root && root->filename() == "_local") deps_.defaults->set(kLocalAdoptKey, value);
    }
    if (name == AccountItems::subject) deps_.repointDataRoot(value);
}

void AccountStore::saveAccountItem(const std::string& name, const std::string& value) {
    if (!isUtf8(value)) return;
    if (!value.empty()) {
        if (name == AccountItems::subject || name == AccountItems::pendingSubject) subjectSteps(name, value);
        else if (name == AccountItems::email) stampBindingEmail(value);
    }
    if (!dataProtectionUnavailable()) {
        int status = deps_.primary->update(name, value);
        if (status == statusOk) {
            info("[KC] write DP update OK account=" + name);
            return;
        }
        if (status == statusItemNotFound) {
            status = deps_.primary->add(name, value);
            if (status == statusOk) {
                info("[KC] write DP add OK account=" + name);
                return;
            }
            warn("[KC] write DP add FAIL account=" + name + " status=" + std::to_string(status));
        } else {
            warn("[KC] write DP update FAIL account=" + name + " status=" + std::to_string(status));
        }
        if (status == statusUnavailable) switchDataProtectionOff();
    }
    int status = deps_.legacy->update(name, value);
    if (status == statusOk) {
        info("[KC] write legacy update OK account=" + name);
        dropShadowingItem(name);
        return;
    }
    if (status == statusItemNotFound) {
        status = deps_.legacy->add(name, value);
        if (status == statusOk) {
            info("[KC] write legacy add OK account=" + name);
            dropShadowingItem(name);
            return;
        }
        Log::write(accountLog, "[KC] write legacy add FAIL account=" + name + " status=" + std::to_string(status), Log::Level::error);
        return;
    }
    Log::write(accountLog, "[KC] write legacy update FAIL account=" + name + " status=" + std::to_string(status), Log::Level::error);
}

void AccountStore::dropShadowingItem(const std::string& name) {
    if (dataProtectionUnavailable()) return;
    int status = deps_.primary->remove(name);
    if (status == statusItemNotFound) return;
    if (status == statusOk) {
        warn("[KC] dropped shadowing DP item account=" + name + " (value lives in legacy)");
        return;
    }
    warn("[KC] drop shadowing DP item FAILED account=" + name + " status=" + std::to_string(status));
    if (status == statusUnavailable) switchDataProtectionOff();
}

void AccountStore::deleteAccountItem(const std::string& name) {
    if (name == AccountItems::subject) {
        deps_.defaults->remove(kMirrorKey);
        deleteAccountBinding();
        deps_.defaults->remove(kLocalAdoptKey);
    }
    (void)deps_.primary->remove(name);
    (void)deps_.legacy->remove(name);
}

// ---- binding file -----------------------------------------------------------

std::optional<std::string> AccountStore::boundSubject() const {
    auto binding = readBinding(deps_.bindingFile);
    return binding ? nonEmptyString(*binding, "google_sub") : std::nullopt;
}

std::optional<std::string> AccountStore::boundEmail() const {
    auto binding = readBinding(deps_.bindingFile);
    if (!binding || !nonEmptyString(*binding, "google_sub")) return std::nullopt;
    return nonEmptyString(*binding, "email");
}

std::optional<std::string> AccountStore::boundEmailForSubject(const std::string& subject) const {
    auto binding = readBinding(deps_.bindingFile);
    if (!binding || nonEmptyString(*binding, "google_sub") != subject) return std::nullopt;
    return nonEmptyString(*binding, "email");
}

void AccountStore::writeAccountBinding(const std::string& subject) {
    if (subject.empty()) return;
    nlohmann::json object{{"google_sub", subject}, {"schema", 1}, {"written_by", kWrittenBy}};
    if (auto keep = boundEmailForSubject(subject)) object["email"] = *keep;
    std::string text;
    try {
        text = object.dump(2);
    } catch (const nlohmann::json::exception&) {
        info("[BIND] failed to encode binding payload");
        return;
    }
    // Created 0600 beside the target and renamed into place.
    auto written = platform::files::writeAtomically(deps_.bindingFile, text, 0600);
    if (!written) {
        info("[BIND] write failed: " + written.error());
        return;
    }
    info("[BIND] wrote account_binding.json (sub=" + shortSubject(subject) + ")");
}

void AccountStore::stampBindingEmail(const std::string& email) {
    if (email.empty()) return;
    auto binding = readBinding(deps_.bindingFile);
    if (!binding) return;
    auto subject = nonEmptyString(*binding, "google_sub");
    if (!subject) return;
    if (auto current = binding->find("email"); current != binding->end() && current->is_string() && *current == email) return;
    (*binding)["email"] = email;
    (*binding)["written_by"] = kWrittenBy;
    std::string text;
    try {
        text = binding->dump(2);
    } catch (const nlohmann::json::exception&) {
        return;
    }
    auto written = platform::files::writeAtomically(deps_.bindingFile, text, 0600);
    if (!written) {
        info("[BIND] email write failed: " + written.error());
        return;
    }
    info("[BIND] bound email to sub=" + shortSubject(*subject));
}

void AccountStore::deleteAccountBinding() {
    std::error_code error;
    if (fs::remove(deps_.bindingFile, error)) {
        info("[BIND] deleted account_binding.json");
    } else if (error && error != std::errc::no_such_file_or_directory) {
        info("[BIND] delete failed: " + error.message());
    }
}

// ---- current subject --------------------------------------------------------

std::optional<std::string> AccountStore::currentOperatorSub() {
    if (auto bound = boundSubject()) {
        deps_.defaults->set(kMirrorKey, *bound);
        return bound;
    }
    if (auto item = readAccountItem(AccountItems::subject, true); item && !item->empty()) {
        deps_.defaults->set(kMirrorKey, *item);
        writeAccountBinding(*item);
        return item;
    }
    if (auto mirror = deps_.defaults->string(kMirrorKey); mirror && !mirror->empty()) {
        writeAccountBinding(*mirror);
        return mirror;
    }
    // A bounded read of the file store: its answer is used only when it
    // comes within the bound (a late hit is still written back).
    struct SubBox {
        std::mutex mutex;  // guards value and done
        std::condition_variable cv;
        std::optional<std::string> value;
        bool done = false;
    };
    auto box = std::make_shared<SubBox>();
    platform::dispatch::DispatchQueue::global(platform::dispatch::QoS::userInitiated).async([this, box] {
        auto value = readLegacyAccountItem(AccountItems::subject);
        if (!value) value = readLegacyAccountItem(AccountItems::pendingSubject);
        std::lock_guard guard(box->mutex);
        box->value = std::move(value);
        box->done = true;
        box->cv.notify_all();
    });
    {
        std::unique_lock guard(box->mutex);
        if (box->cv.wait_for(guard, deps_.backgroundReadBound, [&] { return box->done; }) && box->value &&
            !box->value->empty())
            return box->value;
    }
    if (auto pending = readAccountItem(AccountItems::pendingSubject, true); pending && !pending->empty()) return pending;
    return std::nullopt;
}

bool AccountStore::mayStampAccountEmail() {
    if (!deps_.accountScopedData()) return true;
    auto root = deps_.dataRootOfRun();
    if (!root) return true;
    const std::string folder = root->filename().string();
    auto subject = currentOperatorSub();
    if (subject && !subject->empty()) {
        if (folder == *subject) return true;
        warn("[AccountManager] skipping account.email stamp — data root is accounts/" + folder +
             " but signed-in sub is " + shortSubject(*subject) + "; the relaunch will repoint it");
        return false;
    }
    return folder == "_local";
}

namespace AccountManager {
std::optional<std::string> currentOperatorSub() { return AccountStore::shared().currentOperatorSub(); }
std::filesystem::path accountBindingURL() { return AccountStore::shared().accountBindingURL(); }
}  // namespace AccountManager

}  // namespace core::backend
