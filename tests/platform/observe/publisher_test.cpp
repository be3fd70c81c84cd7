#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/main_queue.h"
#include "platform/observe/combine.h"
#include "platform/observe/published.h"
#include "tests/platform/dispatch/manual_time.h"

using namespace platform::observe;
using platform::dispatch::DispatchQueue;
using platform::dispatch::MainQueue;
namespace manual = platform::dispatch::testing;
using namespace std::chrono_literals;

TEST(PublishedValue, NewSubscriberGetsTheCurrentValueThenEveryChange) {
    Published<int> value(1);
    std::vector<int> seen;
    auto subscription = value.publisher().sink([&](int v) { seen.push_back(v); });
    value.set(2);
    value.set(2);
    EXPECT_FALSE(value.setIfChanged(2));
    EXPECT_TRUE(value.setIfChanged(3));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(value.get(), 3);
}

TEST(PublishedValue, CancelledOrDestroyedSubscriptionsHearNothingMore) {
    Published<int> value(0);
    std::vector<int> cancelled, destroyed;
    auto first = value.publisher().sink([&](int v) { cancelled.push_back(v); });
    {
        auto second = value.publisher().sink([&](int v) { destroyed.push_back(v); });
    }
    first.cancel();
    value.set(5);
    EXPECT_EQ(cancelled, (std::vector<int>{0}));
    EXPECT_EQ(destroyed, (std::vector<int>{0}));
}

TEST(PublisherOperators, MapFilterRemoveDuplicatesAndDropFirstCompose) {
    Subject<int> subject;
    std::vector<std::string> seen;
    auto subscription = subject.publisher()
                            .dropFirst()
                            .filter([](int v) { return v >= 0; })
                            .removeDuplicates()
                            .map([](int v) { return "#" + std::to_string(v); })
                            .sink([&](const std::string& s) { seen.push_back(s); });
    for (int v : {9, 1, 1, -4, 1, 2, 2, 3}) subject.send(v);
    EXPECT_EQ(seen, (std::vector<std::string>{"#1", "#2", "#3"}));
}

TEST(PublisherOperators, ReceiveOnDeliversInOrderOnlyWhenTheQueueRuns) {
    MainQueue::adoptCurrentThread();
    Subject<int> subject;
    std::vector<int> seen;
    auto subscription = subject.publisher().receiveOn(DispatchQueue::main()).sink([&](int v) { seen.push_back(v); });
    subject.send(1);
    subject.send(2);
    EXPECT_TRUE(seen.empty());
    MainQueue::drain();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(CombineLatest, EmitsOnceBothSidesHaveAValueThenOnEveryChange) {
    Subject<int> numbers;
    Subject<std::string> names;
    std::vector<std::pair<int, std::string>> seen;
    auto subscription =
        combineLatest(numbers.publisher(), names.publisher()).sink([&](const auto& pair) { seen.push_back(pair); });
    numbers.send(1);
    numbers.send(2);
    EXPECT_TRUE(seen.empty());
    names.send("a");
    numbers.send(3);
    names.send("b");
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{2, "a"}, {3, "a"}, {3, "b"}}));
}

TEST(SwitchToLatest, FollowsOnlyTheNewestInnerStream) {
    Subject<int> first, second;
    Subject<Publisher<int>> outer;
    std::vector<int> seen;
    auto subscription = switchToLatest(outer.publisher()).sink([&](int v) { seen.push_back(v); });
    outer.send(first.publisher());
    first.send(1);
    outer.send(second.publisher());
    first.send(2);  // the old stream no longer counts
    second.send(3);
    subscription.cancel();
    second.send(4);
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
}

class TimedOperators : public ManualTimeTest {
protected:
    void SetUp() override {
        ManualTimeTest::SetUp();
        MainQueue::adoptCurrentThread();
    }
    void advance(std::chrono::milliseconds by) {
        manual::advance(by);
        MainQueue::drain();
    }
};

TEST_F(TimedOperators, DebounceEmitsTheLastValueOfABurstAfterTheQuietWindow) {
    Subject<int> subject;
    std::vector<int> seen;
    auto subscription =
        subject.publisher().debounce(300ms, DispatchQueue::main()).sink([&](int v) { seen.push_back(v); });
    subject.send(1);
    advance(200ms);
    subject.send(2);
    advance(200ms);  // 400 ms after the first value, 200 after the second
    EXPECT_TRUE(seen.empty());
    advance(100ms);
    EXPECT_EQ(seen, (std::vector<int>{2}));
    subject.send(3);
    subscription.cancel();
    advance(1000ms);
    EXPECT_EQ(seen, (std::vector<int>{2}));
}

TEST_F(TimedOperators, DelayShiftsEveryValue) {
    Subject<int> subject;
    std::vector<int> seen;
    auto subscription = subject.publisher().delay(1000ms, DispatchQueue::main()).sink([&](int v) { seen.push_back(v); });
    subject.send(1);
    advance(500ms);
    subject.send(2);
    advance(500ms);
    EXPECT_EQ(seen, (std::vector<int>{1}));
    advance(500ms);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}
