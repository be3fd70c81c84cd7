#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cameras/usb/webcams/usb_camera_manager.h"
#include "core/game/game_state_manager.h"
#include "core/services/config_manager.h"
#include "features/scenes/seat_assignment_manager.h"
#include "platform/dispatch/main_queue.h"
#include "tests/core/game/game_link_fakes.h"
#include "vision/detector/card_detection_manager.h"

namespace {
using json = nlohmann::json;
using platform::dispatch::MainQueue;
namespace manual = platform::dispatch::testing;
using namespace std::chrono_literals;

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        manual::useManualTime();
        MainQueue::adoptCurrentThread();
        MainQueue::drain();
        manager = GameStateManager::create(link.options());
        ConfigManager::shared().featureTrainingDataCapture.set(false);
        CardDetectionManager::shared().detectors.set({sceneDetector});
        USBCameraManager::shared().setGatherMode(false, {});
        USBCameraManager::shared().seatToWebcamMap.clear();
    }
    void TearDown() override {
        manager.reset();
        CardDetectionManager::shared().detectors.set({});
        MainQueue::drain();
        manual::useRealTime();
    }
    // A frame counts as a snapshot only with "seats" or "hand_phase"; cases that
    // carry neither keep the phase as it is.
    void apply(json snapshot) {
        if (!snapshot.contains("seats") && !snapshot.contains("hand_phase")) snapshot["hand_phase"] = manager->handPhase.get();
        manager->handleBackendMessage(snapshot.dump());
        MainQueue::drain();
    }
    static json seat(int id, const char* name, std::vector<std::string> cards = {}, std::optional<bool> inHand = {}) {
        json s = {{"seat_id", id}, {"name", name}, {"cards", cards}};
        if (inHand) s["in_hand"] = *inHand;
        return s;
    }
    FakeLink link;
    std::shared_ptr<GameStateManager> manager;
    std::shared_ptr<CardDetector> sceneDetector = std::make_shared<CardDetector>(1);
};

TEST_F(SnapshotTest, StaleStateVersionsAreDroppedAndEqualOnesPass) {
    apply({{"state_version", 7}, {"pot", 70}});
    apply({{"state_version", 5}, {"pot", 50}, {"seats", json::array()}});
    EXPECT_EQ(manager->pot.get(), 70);
    apply({{"state_version", 7}, {"pot", 71}, {"seats", json::array()}});
    EXPECT_EQ(manager->pot.get(), 71);
    EXPECT_EQ(manager->lastStateVersion, 7);
}

TEST_F(SnapshotTest, WithoutVersionsTheTopLevelTimeStampOrdersWithin30Seconds) {
    apply({{"hand_phase", "a"}, {"ts", 100.5}});
    apply({{"hand_phase", "b"}, {"ts", 90}});
    EXPECT_EQ(manager->handPhase.get(), "a");
    apply({{"hand_phase", "c"}, {"ts", 60}});  // 40.5 s older: a restarted clock
    EXPECT_EQ(manager->handPhase.get(), "c");
    EXPECT_EQ(manager->lastSnapshotTs, 60);
    // A "ts" inside a value (a player's name, a nested block) is not the snapshot's.
    apply({{"hand_phase", "d"}, {"seats", {seat(1, "\"ts\":1")}}, {"stats_cards", {{"ts", 1}}}});
    EXPECT_EQ(manager->handPhase.get(), "d");
    EXPECT_EQ(manager->lastSnapshotTs, 60);
}

TEST_F(SnapshotTest, BadFramesKeepTheLastGoodState) {
    apply({{"state_version", 1}, {"pot", 10}, {"hand_phase", "active"}, {"seats", {seat(1, "Ann", {"AS", "KD"})}}});
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    const std::string cases[] = {
        R"({"seats":[{"seat_id":"one","name":"X"}],"pot":99})",          // wrong type in a seat
        R"({"seats":[],"pot":"99"})",                                   // wrong type of a member
        R"({"seats":[],"state_version":1.5,"pot":99})",                 // a version that is no integer
        R"({"seats":[],"state_version":1e30,"pot":99})",                // out of range
        R"({"seats":[{"seat_id":2,"name":"Y"}],"pot":99)",               // truncated
        "{\"seats\":[],\"hand_phase\":" + deep + ",\"pot\":99}",         // too deep
        "{\"seats\":[],\"pot\":99,\"pad\":\"" + std::string(9u << 20, 'x') + "\"}",  // oversize
    };
    for (const auto& text : cases) {
        manager->handleBackendMessage(text);
        MainQueue::drain();
        EXPECT_EQ(manager->pot.get(), 10) << text.substr(0, 60);
        ASSERT_EQ(manager->seats.get().size(), 1u) << text.substr(0, 60);
        EXPECT_EQ(manager->seats.get()[0].name, "Ann");
    }
}

TEST_F(SnapshotTest, SeatsWithoutNamesAreLeftOutAndSeatCountIsBounded) {
    apply({{"seats", {seat(1, ""), seat(2, " "), seat(3, "Cy")}}, {"num_seats", 11}});
    ASSERT_EQ(manager->seats.get().size(), 2u);
    EXPECT_EQ(manager->seats.get()[0].seatId, 2);
    EXPECT_EQ(manager->numSeats.get(), 10);
    apply({{"seats", json::array()}, {"num_seats", 1}});
    EXPECT_EQ(manager->numSeats.get(), 10);
    apply({{"seats", json::array()}, {"num_seats", 6}});
    EXPECT_EQ(manager->numSeats.get(), 6);
}

TEST_F(SnapshotTest, CardsUndoneMidHandReArmTheSeatsWebcam) {
    SeatAssignmentManager::shared().seatToWebcam.set({{4, 2}});
    apply({{"hand_phase", "waiting"}, {"seats", {seat(4, "Dee")}}});
    apply({{"hand_phase", "active"}, {"seats", {seat(4, "Dee", {"AS", "KD"})}}});
    ASSERT_TRUE(USBCameraManager::shared().gatherModeActive());
    USBCameraManager::shared().setGatherMode(true, {});  // nobody needs cards yet
    apply({{"hand_phase", "active"}, {"seats", {seat(4, "Dee", {})}}});
    EXPECT_EQ(USBCameraManager::shared().seatsNeedingCards(), (std::set<std::int64_t>{4}));
    SeatAssignmentManager::shared().seatToWebcam.set({});
}

TEST_F(SnapshotTest, ABoardShrinkingMidHandReArmsTheBoardScan) {
    apply({{"hand_phase", "gather_cards"}, {"board", {"2C", "7D", "JH"}}});
    const int resets = sceneDetector->boardScanResets();
    apply({{"hand_phase", "gather_cards"}, {"board", json::array()}});
    EXPECT_GT(sceneDetector->boardScanResets(), resets);
    EXPECT_TRUE(manager->board.get().empty());
    apply({{"hand_phase", "waiting"}, {"board", {"2C", "7D", "JH"}}});
    const int after = sceneDetector->boardScanResets();
    apply({{"hand_phase", "waiting"}, {"board", json::array()}});
    EXPECT_EQ(sceneDetector->boardScanResets(), after);
}

TEST_F(SnapshotTest, PayoutsApplyOnceAndClearWhenTheHandMovesOn) {
    apply({{"payout_applied", true}, {"payout_deltas", {{"1", -20}, {"4", -20}, {"6", 40}, {"x", 5}}},
           {"board_cards_in_play", json::array({json::array({"as", "kd"})})}});
    EXPECT_TRUE(manager->payoutApplied.get());
    EXPECT_EQ(manager->payoutDeltas.get(), (std::map<std::int64_t, double>{{1, -20}, {4, -20}, {6, 40}}));
    EXPECT_EQ(manager->boardCardsInPlay.get(), (std::vector<std::vector<std::string>>{{"AS", "KD"}}));
    apply({{"payout_applied", true}, {"payout_deltas", {{"2", 10}}}, {"board_cards_in_play", {{"QS"}}}});
    EXPECT_EQ(manager->payoutDeltas.get().size(), 3u);  // applied once
    EXPECT_EQ(manager->boardCardsInPlay.get(), (std::vector<std::vector<std::string>>{{"QS"}}));
    apply({{"payout_applied", false}});
    EXPECT_TRUE(manager->payoutDeltas.get().empty());
    EXPECT_TRUE(manager->boardCardsInPlay.get().empty());
    EXPECT_FALSE(manager->payoutApplied.get());
}

TEST_F(SnapshotTest, DerivedMapsAndBlocksFollowTheirRules) {
    apply({{"glint_seat_generations", {{"3", 2}, {"x", 5}}},
           {"run_it_twice", {{"active", true}, {"shared_count", 3}, {"on_air", "run2"}}},
           {"tournament", {{"enabled", true}, {"name", "Friday"}}},
           {"is_bomb_pot", true},
           {"button", 5}});
    EXPECT_EQ(manager->glintSeatGenerations.get(), (std::map<std::int64_t, std::int64_t>{{3, 2}}));
    EXPECT_TRUE(manager->runItTwice.get());
    EXPECT_EQ(manager->runItTwiceSharedCount.get(), 3);
    EXPECT_EQ(manager->runItTwiceCall.get(), RunItTwiceCall::makeRun(2));
    EXPECT_TRUE(manager->tournament.get().enabled);
    EXPECT_EQ(manager->dealerSeat.get(), 5);
    // Absent blocks reset what counts absence as a value.
    apply({{"pot", 1}});
    EXPECT_FALSE(manager->runItTwice.get());
    EXPECT_EQ(manager->runItTwiceSharedCount.get(), 0);
    EXPECT_EQ(manager->runItTwiceCall.get(), RunItTwiceCall{});
    EXPECT_EQ(manager->tournament.get(), TournamentInfo{});
    EXPECT_FALSE(manager->isBombPot.get());
    EXPECT_EQ(manager->dealerSeat.get(), std::nullopt);
    EXPECT_TRUE(manager->glintSeatGenerations.get().empty());
}

TEST_F(SnapshotTest, TheStatsBlockNeedsAutoStatsCards) {
    const json night = {{"players", {{{"name", "Ann"}, {"net", 50}, {"hands", 20}}}}, {"hands", 20}};
    apply({{"end_night", night}, {"active_stats_card", "vpip"}});
    EXPECT_FALSE(manager->endNight.get());
    EXPECT_FALSE(manager->bhNightOver);
    apply({{"end_night", night}, {"auto_stats_cards", false}, {"active_stats_card", "vpip"},
           {"locked_stats_cards", {"leaders"}}});
    EXPECT_TRUE(manager->endNight.get());
    EXPECT_TRUE(manager->bhNightOver);
    EXPECT_FALSE(manager->autoStatsCards.get());
    EXPECT_EQ(manager->activeStatsCards.get(), (std::vector<std::string>{"vpip"}));
    EXPECT_EQ(manager->lockedStatsCards.get(), (std::set<std::string>{"leaders"}));
    apply({{"auto_stats_cards", true}});
    EXPECT_FALSE(manager->endNight.get());
    EXPECT_TRUE(manager->activeStatsCards.get().empty());
    EXPECT_EQ(manager->lockedStatsCards.get(), defaultLockedStatsCards());
}

TEST_F(SnapshotTest, ProfitsChangeOnlyWithAProfit) {
    apply({{"player_profits", {{"Ann", {{"name", "Ann"}, {"profit", 10}, {"buy_in", 100}}}}}});
    ASSERT_EQ(manager->playerProfitEntries.get().size(), 1u);
    apply({{"player_profits", {{"Ann", {{"name", "Ann"}, {"profit", 10}, {"buy_in", 200}}}}}});
    EXPECT_EQ(manager->playerProfitEntries.get()[0].buyIn, 100);
    apply({{"player_profits", {{"Ann", {{"name", "Ann"}, {"profit", 15}, {"buy_in", 200}}}}}});
    EXPECT_EQ(manager->playerProfitEntries.get()[0].profit, 15);
}

TEST_F(SnapshotTest, ObserversSeeOnlyRealChanges) {
    int potChanges = 0;
    auto sub = manager->pot.publisher().sink([&](const double&) { ++potChanges; });
    potChanges = 0;
    apply({{"pot", 5}});
    apply({{"pot", 5}});
    apply({{"pot", 6}});
    EXPECT_EQ(potChanges, 2);
}

// Card-reading reactions.

TEST_F(SnapshotTest, AnAbsentActionSeatClearsOnlyAfterTheDebounce) {
    apply({{"action_on", 4}});
    apply({{"pot", 1}});
    apply({{"pot", 2}});  // two without the seat: one pending task
    EXPECT_EQ(manager->actionOn.get(), 4);
    manual::advance(100ms);
    MainQueue::drain();
    apply({{"action_on", 5}});
    manual::advance(1s);
    MainQueue::drain();
    EXPECT_EQ(manager->actionOn.get(), 5);
    EXPECT_TRUE(sceneDetector->isActionActive);
    apply({{"pot", 3}});
    manual::advance(249ms);
    MainQueue::drain();
    EXPECT_EQ(manager->actionOn.get(), 5);
    manual::advance(1ms);
    MainQueue::drain();
    EXPECT_EQ(manager->actionOn.get(), std::nullopt);
    EXPECT_FALSE(sceneDetector->isActionActive);
    EXPECT_FALSE(manager->actionOnClearPending());
}

TEST_F(SnapshotTest, GatherModeFollowsTheStartAndEndOfHands) {
    apply({{"hand_phase", "waiting"}, {"seats", {seat(1, "Ann"), seat(2, "Bo"), seat(3, "")}}});
    EXPECT_FALSE(USBCameraManager::shared().gatherModeActive());
    apply({{"hand_phase", "active"}});
    EXPECT_TRUE(USBCameraManager::shared().gatherModeActive());
    EXPECT_EQ(USBCameraManager::shared().gatherSeats(), (std::set<std::int64_t>{1, 2}));
    apply({{"hand_phase", "gather_cards"}});
    EXPECT_TRUE(USBCameraManager::shared().gatherModeActive());
    apply({{"hand_phase", "showdown"}, {"street", "river"}});
    EXPECT_FALSE(USBCameraManager::shared().gatherModeActive());
    EXPECT_EQ(manager->lastStreet, "river");
}

TEST_F(SnapshotTest, ConflictingReadsAreReportedWhileTrainingDataIsCollected) {
    auto& cameras = USBCameraManager::shared();
    cameras.seatToWebcamMap = {{1, 10}, {2, 20}, {3, 30}, {5, 50}};
    const auto before = cameras.recentIncorrectReadRequests().size();
    const json snapshot = {{"hand_number", 12},
                           {"seats",
                            {seat(1, "A", {"AS", "KD"}, true), seat(2, "B", {"as", "2C"}, true),
                             seat(3, "C", {"QH", "JH"}, true), seat(4, "D", {"QH"}, false),
                             seat(5, "E", {"9S", "9D"})}},
                           {"boards", {{"2D", "3D", "4D"}, {"2D", "3D", "4D", "JH"}}}};
    apply(snapshot);  // switch off: nothing
    EXPECT_EQ(cameras.recentIncorrectReadRequests().size(), before);
    ConfigManager::shared().featureTrainingDataCapture.set(true);
    apply(snapshot);
    const auto& reports = cameras.recentIncorrectReadRequests();
    ASSERT_EQ(reports.size(), before + 3);
    std::vector<std::pair<std::int64_t, std::string>> got;
    for (std::size_t i = before; i < reports.size(); ++i) {
        got.emplace_back(reports[i].webcam, reports[i].trigger);
        EXPECT_EQ(reports[i].note, "hand 12");
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::int64_t, std::string>>{{10, "dupe"}, {20, "dupe"}, {30, "board_conflict"}}));
    ConfigManager::shared().featureTrainingDataCapture.set(false);
}

}  // namespace
