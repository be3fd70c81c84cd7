// Moving onto a newly signed-in account's data root, on manual time.
#include <gtest/gtest.h>

#include "core/backend/account_switch.h"

#include <fstream>

#include "platform/dispatch/main_queue.h"
#include "tests/platform/dispatch/manual_time.h"
#include "tests/platform/temp_dir.h"

namespace core::backend {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::dispatch::MainQueue;

class AccountSwitchTest : public ManualTimeTest {
protected:
    void SetUp() override {
        ManualTimeTest::SetUp();
        MainQueue::adoptCurrentThread();
    }
    void TearDown() override {
        advance(1h);  // nothing of a switch outlives its test
        ManualTimeTest::TearDown();
    }

    AccountSwitch& make(std::string rootOfRun) {
        AccountSwitch::Dependencies deps;
        deps.accountScopedData = [this] { return scoped; };
        deps.dataRootOfRun = [this, rootOfRun]() -> std::optional<fs::path> {
            if (rootOfRun.empty()) return std::nullopt;
            return accounts() / rootOfRun;
        };
        deps.accountsFolder = accounts();
        deps.isOnAir = [this] { return onAir; };
        deps.showToast = [this](app::ToastModel toast) { toasts.push_back(toast); };
        deps.relaunchApplication = [this] { relaunches++; };
        switcher = std::make_unique<AccountSwitch>(std::move(deps));
        return *switcher;
    }
    fs::path accounts() const { return dir.path() / "accounts"; }
    void giveData(const std::string& account, const std::string& file) {
        fs::create_directories((accounts() / account / file).parent_path());
        std::ofstream(accounts() / account / file) << "x";
    }
    void advance(platform::dispatch::Duration by) {
        MainQueue::drain();
        platform::dispatch::testing::advance(by);
        MainQueue::drain();
    }

    TempDir dir;
    bool scoped = true;
    bool onAir = false;
    std::vector<app::ToastModel> toasts;
    int relaunches = 0;
    std::unique_ptr<AccountSwitch> switcher;
};

TEST_F(AccountSwitchTest, NothingHappensWhenTheRunAlreadyHasTheRightDataOrNoNeedToMove) {
    struct Case {
        const char* name;
        std::string rootOfRun;
        std::string subject;
        bool scoped;
        const char* newAccountFile;  // a file in the new account's folder, or null
    } cases[] = {
        {"same account", "sub-a", "sub-a", true, "config.json"},
        {"local root, new account has no folder", "_local", "sub-b", true, nullptr},
        {"local root, new account folder is empty", "_local", "sub-c", true, ""},
        {"local root, unrelated file only", "_local", "sub-d", true, "notes.txt"},
        {"per-account roots off", "sub-a", "sub-e", false, "config.json"},
        {"no data root in this run", "", "sub-f", true, "config.json"},
        {"empty subject", "sub-a", "", true, nullptr},
        {"a subject that cannot name a folder, on the local root", "_local", "../sub-a", true, nullptr},
    };
    for (const auto& c : cases) {
        if (c.newAccountFile && *c.newAccountFile) giveData(c.subject, c.newAccountFile);
        else if (c.newAccountFile) fs::create_directories(accounts() / c.subject);
        scoped = c.scoped;
        make(c.rootOfRun).repointDataRootIfNeeded(c.subject);
        advance(30s);
        EXPECT_TRUE(toasts.empty()) << c.name;
        EXPECT_EQ(relaunches, 0) << c.name;
    }
}

TEST_F(AccountSwitchTest, ALocalRunWhoseNewAccountHasDataFinishesSignInByRelaunching) {
    for (const char* file : {"config.json", "config", "db/kbx.sqlite3"}) {
        SCOPED_TRACE(file);
        giveData(std::string("sub-") + file[0], file);
        toasts.clear();
        relaunches = 0;
        make("_local").repointDataRootIfNeeded(std::string("sub-") + file[0]);
        MainQueue::drain();
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].title, "Finishing sign-in");
        EXPECT_EQ(toasts[0].message, "Feltcast will restart to load this account's data.");
        EXPECT_EQ(toasts[0].autoDismissAfter, 4);
        EXPECT_EQ(toasts[0].dedupKey, kAccountSwitchToastKey);
        EXPECT_EQ(toasts[0].severity, app::ToastSeverity::info);
        advance(1900ms);
        EXPECT_EQ(relaunches, 0) << "relaunched before the notice could be read";
        advance(200ms);
        EXPECT_EQ(relaunches, 1);
    }
}

TEST_F(AccountSwitchTest, AnotherAccountsRunSwitchesOnceForSavesWithinTenSeconds) {
    auto& switcher = make("sub-a");
    switcher.repointDataRootIfNeeded("sub-b");
    advance(1s);
    switcher.repointDataRootIfNeeded("sub-b");
    advance(5s);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Switching accounts");
    EXPECT_EQ(relaunches, 1);
    EXPECT_TRUE(switcher.relaunchPending());
    advance(5s);  // 10 s after the switch: a run that did not end may switch again
    EXPECT_FALSE(switcher.relaunchPending());
    switcher.repointDataRootIfNeeded("sub-c");
    advance(3s);
    EXPECT_EQ(toasts.size(), 2u);
    EXPECT_EQ(relaunches, 2);
}

TEST_F(AccountSwitchTest, OnAirOnlyWarnsAndNeverRelaunchesInThisRun) {
    onAir = true;
    auto& switcher = make("sub-a");
    switcher.repointDataRootIfNeeded("sub-b");
    advance(1min);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Restart Feltcast after the show");
    EXPECT_EQ(toasts[0].message,
              "You switched accounts. Until Feltcast restarts, settings still save to the previous account.");
    EXPECT_EQ(toasts[0].autoDismissAfter, 0);
    EXPECT_EQ(toasts[0].severity, app::ToastSeverity::warning);
    EXPECT_EQ(relaunches, 0);

    onAir = false;  // the show ended; a later sign-in in the same run does nothing more
    switcher.repointDataRootIfNeeded("sub-c");
    advance(1min);
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_EQ(relaunches, 0);
    EXPECT_TRUE(switcher.relaunchPending());
}

}  // namespace
}  // namespace core::backend
