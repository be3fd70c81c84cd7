#include <gtest/gtest.h>

#include "core/backend/account_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "platform/defaults/user_defaults.h"
#include "platform/observe/notification_center.h"

namespace core::backend {
namespace {
namespace fs = std::filesystem;
using namespace platform::keychain;

// A Secret Service stand-in whose writes can be made to fail.
class MemoryStore final : public SecretStore {
public:
    explicit MemoryStore(std::map<std::string, std::string>& items, int failWrites = 0)
        : items_(items), failWrites_(failWrites) {}
    ReadResult read(const std::string& name) override {
        auto found = items_.find(name);
        if (found == items_.end()) return {};
        return {statusOk, found->second};
    }
    int update(const std::string& name, const std::string& value) override {
        if (failWrites_) return failWrites_;
        if (!items_.count(name)) return statusItemNotFound;
        items_[name] = value;
        return statusOk;
    }
    int add(const std::string& name, const std::string& value) override {
        if (failWrites_) return failWrites_;
        items_[name] = value;
        return statusOk;
    }
    int remove(const std::string& name) override { return items_.erase(name) ? statusOk : statusItemNotFound; }

private:
    std::map<std::string, std::string>& items_;
    int failWrites_;
};

class AccountStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/fc-account-XXXXXX";
        root_ = ::mkdtemp(pattern);
        defaults_ = std::make_unique<platform::UserDefaults>(root_ / "defaults.json");
    }
    void TearDown() override {
        defaults_.reset();  // saves what is pending before the folder goes
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::unique_ptr<AccountStore> makeStore(int failPrimaryWrites = 0) {
        AccountStore::Dependencies deps;
        deps.primary = std::make_unique<MemoryStore>(primaryItems_, failPrimaryWrites);
        deps.legacy = makeFileStore(root_ / "keychain.json");
        deps.defaults = defaults_.get();
        deps.notifications = &center_;
        deps.bindingFile = root_ / "account_binding.json";
        deps.backgroundReadBound = std::chrono::milliseconds(200);
        return std::make_unique<AccountStore>(std::move(deps));
    }

    fs::path root_;
    std::map<std::string, std::string> primaryItems_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    platform::observe::NotificationCenter center_;
};

TEST_F(AccountStoreTest, SavingTheSubjectWritesAPrivateBindingMirrorAndNotification) {
    auto store = makeStore();
    int resolved = 0;
    auto observer = center_.addObserver(kOperatorSubResolved, std::nullopt, [&](const auto&) { resolved++; });
    store->saveAccountItem(AccountItems::subject, "sub-one");
    store->saveAccountItem(AccountItems::email, "one@example.com");

    EXPECT_EQ(primaryItems_[AccountItems::subject], "sub-one");
    EXPECT_EQ(store->boundSubject(), "sub-one");
    EXPECT_EQ(store->boundEmail(), "one@example.com");
    EXPECT_EQ(defaults_->string("Feltcast.operatorSubMirror"), "sub-one");
    EXPECT_EQ(resolved, 1);
    struct stat info {};
    ASSERT_EQ(::stat((root_ / "account_binding.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    store->writeAccountBinding("sub-one");
    EXPECT_EQ(store->boundEmail(), "one@example.com") << "same subject keeps its e-mail";
    store->writeAccountBinding("sub-two");
    EXPECT_FALSE(store->boundEmail()) << "another subject drops it";
    EXPECT_EQ(store->currentOperatorSub(), "sub-two");
}

TEST_F(AccountStoreTest, CurrentSubjectFallsBackThroughMirrorAndFile) {
    auto store = makeStore();
    EXPECT_FALSE(store->currentOperatorSub()) << "signed out";

    defaults_->set("Feltcast.operatorSubMirror", std::string("mirrored"));
    EXPECT_EQ(store->currentOperatorSub(), "mirrored");
    EXPECT_EQ(store->boundSubject(), "mirrored") << "the binding is rebuilt from the mirror";
    EXPECT_FALSE(store->boundEmail());

    std::ofstream(root_ / "account_binding.json") << R"({"google_sub": "", "schema": 1})";
    defaults_->remove("Feltcast.operatorSubMirror");
    EXPECT_FALSE(store->currentOperatorSub()) << "an empty google_sub counts as no file";
}

TEST_F(AccountStoreTest, AValueOnlyInTheFileIsWrittenBackToTheSecretService) {
    {
        auto seeding = makeStore(statusUnavailable);
        seeding->saveAccountItem(AccountItems::pendingEmail, "p@example.com");
    }
    EXPECT_FALSE(primaryItems_.count(AccountItems::pendingEmail));
    auto store = makeStore();
    EXPECT_EQ(store->readAccountItem(AccountItems::pendingEmail, false), "p@example.com");
    EXPECT_EQ(primaryItems_[AccountItems::pendingEmail], "p@example.com");
}

TEST_F(AccountStoreTest, DeletingTheSubjectRemovesMirrorBindingAndMarker) {
    auto store = makeStore();
    store->saveAccountItem(AccountItems::subject, "sub-one");
    defaults_->set("feltcast.localAdoptPendingSub", std::string("sub-one"));
    store->deleteAccountItem(AccountItems::subject);
    EXPECT_FALSE(fs::exists(root_ / "account_binding.json"));
    EXPECT_FALSE(defaults_->contains("Feltcast.operatorSubMirror"));
    EXPECT_FALSE(defaults_->contains("feltcast.localAdoptPendingSub"));
    EXPECT_FALSE(primaryItems_.count(AccountItems::subject));
    store->deleteAccountItem(AccountItems::subject);  // nothing left: silent
}

}  // namespace
}  // namespace core::backend
