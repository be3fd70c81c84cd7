#include "platform/observe/notification_center.h"

#include <gtest/gtest.h>

#include "platform/dispatch/main_queue.h"

using namespace platform::observe;
using platform::dispatch::DispatchQueue;
using platform::dispatch::MainQueue;

TEST(NotificationCenterTest, DeliversByNameOnThePostersThreadOrTheChosenQueue) {
    MainQueue::adoptCurrentThread();
    NotificationCenter center;
    std::vector<std::string> direct, queued;
    auto a = center.addObserver("camera.ready", std::nullopt,
                                [&](const Notification& n) { direct.push_back(std::any_cast<std::string>(n.userInfo.at("id"))); });
    auto b = center.addObserver("camera.ready", DispatchQueue::main(),
                                [&](const Notification& n) { queued.push_back(n.name); });
    center.post("camera.ready", nullptr, {{"id", std::string("cam1")}});
    center.post("camera.gone");
    EXPECT_EQ(direct, (std::vector<std::string>{"cam1"}));
    EXPECT_TRUE(queued.empty());
    MainQueue::drain();
    EXPECT_EQ(queued, (std::vector<std::string>{"camera.ready"}));

    a.cancel();
    center.post("camera.ready", nullptr, {{"id", std::string("cam2")}});
    MainQueue::drain();
    EXPECT_EQ(direct.size(), 1u);
    EXPECT_EQ(queued.size(), 2u);
}
