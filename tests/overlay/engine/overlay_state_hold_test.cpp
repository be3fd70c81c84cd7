#include <gtest/gtest.h>

#include "core/game/game_state_manager.h"
#include "overlay/engine/overlay_state_hold.h"

namespace {

// Snapshots carry the manager's pot, so each recording can be told apart.
struct HoldFixture : ::testing::Test {
    std::shared_ptr<GameStateManager> manager = GameStateManager::create();
    bool hasCurrent = true;
    double clock = 100;
    OverlayStateHold hold{{[this] { return hasCurrent ? manager : nullptr; },
                           [](const GameStateManager& m) {
                               GameStateSnapshot s;
                               s.pot = m.pot.get();
                               return s;
                           },
                           [this] { return clock; }, false}};
    void recordAt(double t, double pot) {
        manager->pot.set(pot);
        hold.record(t);
    }
};

}  // namespace

TEST_F(HoldFixture, IdleHandsOutTheLiveState) {
    manager->pot.set(7);
    hold.record(1);
    EXPECT_TRUE(hold.history().empty());
    EXPECT_EQ(hold.snapshot(*manager, 1).pot, 7);
}

TEST_F(HoldFixture, DelaysByTheHoldAndPrunesToTheWindow) {
    manager->pot.set(1);
    hold.setHoldSeconds(1.8);  // records at once (t = 100)
    ASSERT_EQ(hold.history().size(), 1u);
    hold.setHoldSeconds(1.8);  // same value: nothing more
    EXPECT_EQ(hold.history().size(), 1u);
    // Frozen at the first snapshot until the hold has passed, then delayed.
    for (int i = 1; i <= 30; ++i) recordAt(100 + i / 30.0, 1 + i);
    EXPECT_EQ(hold.snapshot(*manager, 101).pot, 1);
    for (int i = 31; i <= 150; ++i) recordAt(100 + i / 30.0, 1 + i);
    const double now = 105;
    const auto held = hold.snapshot(*manager, now).pot;
    EXPECT_NEAR(held, 1 + (now - 1.8 - 100) * 30, 1.01);
    // The window (hold + 1 s) plus exactly one older entry.
    const auto& history = hold.history();
    EXPECT_LT(history.front().t, now - 1.8 - 1);
    EXPECT_GE(history[1].t, now - 1.8 - 1);
    EXPECT_LE(history.size(), 86u);
}

TEST_F(HoldFixture, ZeroOrNegativeForgetsAndNoManagerRecordsNothing) {
    hold.setHoldSeconds(2);
    recordAt(101, 5);
    hold.setHoldSeconds(-3);
    EXPECT_EQ(hold.holdSeconds(), 0);
    EXPECT_TRUE(hold.history().empty());
    hasCurrent = false;
    hold.setHoldSeconds(2);
    EXPECT_TRUE(hold.history().empty());
    manager->pot.set(9);  // empty history: a fresh live capture
    EXPECT_EQ(hold.snapshot(*manager, 200).pot, 9);
}
