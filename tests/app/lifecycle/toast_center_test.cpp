// The toast centre on manual time: de-duplication, auto-dismiss, dismiss.
#include <gtest/gtest.h>

#include "app/lifecycle/toast_center.h"

#include "platform/dispatch/main_queue.h"
#include "tests/platform/dispatch/manual_time.h"

namespace app {
namespace {
using namespace std::chrono_literals;
using platform::dispatch::MainQueue;

class ToastCenterTest : public ManualTimeTest {
protected:
    void SetUp() override {
        ManualTimeTest::SetUp();
        MainQueue::adoptCurrentThread();
    }
    void advance(platform::dispatch::Duration by) {
        platform::dispatch::testing::advance(by);
        MainQueue::drain();
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> shown;
        for (const auto& toast : center.toasts.get()) shown.push_back(toast.title);
        return shown;
    }
    ToastModel toast(const std::string& title, std::optional<std::string> key, double autoDismiss = 0) {
        return makeToast(title, "message", autoDismiss, std::move(key), ToastSeverity::info);
    }

    ToastCenter center;
};

TEST_F(ToastCenterTest, AKeyShownWithinThirtySecondsIsNotShownAgainAndTheWindowStartsAnew) {
    center.show(toast("first", "k"));
    advance(10s);
    center.show(toast("second", "k"));  // suppressed; the window now runs from here
    EXPECT_EQ(titles(), std::vector<std::string>{"first"});
    advance(25s);                       // 35 s after the first, 25 s after the second
    center.show(toast("third", "k"));
    EXPECT_EQ(titles(), std::vector<std::string>{"first"});
    advance(31s);
    center.show(toast("fourth", "k"));  // replaces the visible toast with that key
    EXPECT_EQ(titles(), std::vector<std::string>{"fourth"});

    center.show(toast("other key", "j"));
    center.show(toast("no key", std::nullopt));
    center.show(toast("no key again", std::nullopt));
    EXPECT_EQ(titles(), (std::vector<std::string>{"fourth", "other key", "no key", "no key again"}));
}

TEST_F(ToastCenterTest, AutoDismissRemovesTheToastAfterItsTimeAndZeroKeepsIt) {
    center.show(toast("brief", "a", 4));
    center.show(toast("stays", "b", 0));
    advance(3900ms);
    EXPECT_EQ(titles(), (std::vector<std::string>{"brief", "stays"}));
    advance(200ms);
    EXPECT_EQ(titles(), std::vector<std::string>{"stays"});
    advance(1h);
    EXPECT_EQ(titles(), std::vector<std::string>{"stays"});
}

TEST_F(ToastCenterTest, DismissRemovesEveryToastWithTheKeyAndCancelsItsTimer) {
    center.show(toast("one", "a", 5));
    center.show(toast("two", "b"));
    center.dismiss("a");
    center.dismiss("no such key");
    EXPECT_EQ(titles(), std::vector<std::string>{"two"});
    advance(31s);
    center.show(toast("again", "a", 0));  // a later toast with the key is not hit by the old timer
    advance(10s);
    EXPECT_EQ(titles(), (std::vector<std::string>{"two", "again"}));
    center.dismiss("b");
    EXPECT_EQ(titles(), std::vector<std::string>{"again"});
}

TEST_F(ToastCenterTest, ActionHandlersAreDroppedWithTheirToast) {
    auto shared = std::make_shared<int>(0);
    std::weak_ptr<int> watch = shared;
    center.show(toast("with action", "a"), [shared] {});
    shared.reset();
    EXPECT_FALSE(watch.expired());
    center.dismiss("a");
    EXPECT_TRUE(watch.expired());
}

TEST(ToastModel, EachToastGetsItsOwnIdentifier) {
    auto a = makeToast("t", "m", 0, std::nullopt, ToastSeverity::warning);
    auto b = makeToast("t", "m", 0, std::nullopt, ToastSeverity::warning);
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.id.empty());
    EXPECT_EQ(a.severity, ToastSeverity::warning);
}

}  // namespace
}  // namespace app
