#include "tools/backend-sim/show_script.h"

#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

namespace backend_sim {
namespace {

using Json = nlohmann::json;

ShowSettings fixedSettings(std::uint64_t seed, int seats = 0, int nightHands = 30) {
    ShowSettings settings;
    settings.seed = seed;
    settings.seatCount = seats;
    settings.nightHands = nightHands;
    settings.wallClock = [] { return 1'700'000'000.0; };
    return settings;
}

struct PlayedStep {
    ShowStep step;
    Json snapshot;
};

std::vector<PlayedStep> play(ShowScript& script, int steps) {
    std::vector<PlayedStep> played;
    for (int i = 0; i < steps; ++i) {
        ShowStep step = script.next();
        Json snapshot = Json::parse(step.snapshot);
        played.push_back({std::move(step), std::move(snapshot)});
    }
    return played;
}

TEST(ShowScript, SameSeedPlaysTheSameShowAndOtherSeedsDiffer) {
    ShowScript a(fixedSettings(7)), b(fixedSettings(7)), c(fixedSettings(8));
    bool differs = false;
    for (int i = 0; i < 400; ++i) {
        const ShowStep sa = a.next(), sb = b.next(), sc = c.next();
        ASSERT_EQ(sa.snapshot, sb.snapshot) << "step " << i;
        ASSERT_EQ(sa.messages, sb.messages) << "step " << i;
        differs = differs || sa.snapshot != sc.snapshot;
    }
    EXPECT_TRUE(differs);
}

TEST(ShowScript, SeedChoosesSixToNineSeatsAndTheSettingOverrides) {
    std::set<int> counts;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        ShowScript script(fixedSettings(seed));
        const Json first = Json::parse(script.next().snapshot);
        const int seats = first["num_seats"].get<int>();
        EXPECT_GE(seats, 6);
        EXPECT_LE(seats, 9);
        EXPECT_EQ(first["seats"].size(), static_cast<std::size_t>(seats));
        counts.insert(seats);
    }
    EXPECT_GE(counts.size(), 3u);
    ShowScript fixed(fixedSettings(3, 9));
    EXPECT_EQ(Json::parse(fixed.next().snapshot)["num_seats"], 9);
}

TEST(ShowScript, SnapshotsAndMessagesKeepTheWireShapes) {
    ShowScript script(fixedSettings(11, 8));
    std::int64_t lastVersion = 0;
    for (auto& [step, snapshot] : play(script, 600)) {
        // A snapshot is told from a typed message by its keys: it never has "type".
        ASSERT_TRUE(snapshot.is_object());
        ASSERT_FALSE(snapshot.contains("type"));
        ASSERT_TRUE(snapshot.contains("seats") && snapshot.contains("hand_phase"));
        ASSERT_TRUE(snapshot["state_version"].is_number_integer());
        EXPECT_EQ(snapshot["state_version"].get<std::int64_t>(), step.stateVersion);
        EXPECT_EQ(step.stateVersion, lastVersion + 1);
        lastVersion = step.stateVersion;
        for (const char* key : {"num_seats", "hand_number", "button"})
            ASSERT_TRUE(snapshot[key].is_number_integer()) << key;
        ASSERT_TRUE(snapshot["pot"].is_number_float());
        if (snapshot.contains("action_on")) {
            ASSERT_TRUE(snapshot["action_on"].is_number_integer());
        }
        for (const auto& seat : snapshot["seats"]) {
            ASSERT_TRUE(seat["seat_id"].is_number_integer());
            ASSERT_TRUE(seat["stack"].is_number());
            ASSERT_TRUE(seat["in_hand"].is_boolean());
        }
        const auto& t = snapshot["tournament"];
        ASSERT_TRUE(t["level"].is_number_integer() && t["players_remaining"].is_number_integer());
        // Typed messages lead with their type, written compactly, as the
        // dispatcher's text probes expect.
        for (const auto& text : step.messages) {
            ASSERT_EQ(text.rfind("{\"type\":\"", 0), 0u) << text;
            ASSERT_TRUE(Json::parse(text).is_object());
        }
    }
}

TEST(ShowScript, PlaysHoldemAndDoubleBoardOmahaWithShowdownsPayoutsAndBusts) {
    ShowScript script(fixedSettings(5, 9, 40));
    bool sawHoldemShowdown = false, sawDoubleBoardShowdown = false, sawPayout = false;
    bool sawSeatCleared = false, sawLevelTwo = false, sawEndNight = false, sawNextNight = false;
    std::set<std::string> phases;
    int firstRemaining = -1, lowestRemaining = 100;
    for (int i = 0; i < 4000 && !sawNextNight; ++i) {
        const ShowStep step = script.next();
        const Json s = Json::parse(step.snapshot);
        const std::string phase = s["hand_phase"];
        phases.insert(phase);
        if (phase == "showdown") {
            for (const auto& board : s["boards"]) EXPECT_EQ(board.size(), 5u);
            if (s["game_mode"] == "holdem" && s["boards"].size() == 1) sawHoldemShowdown = true;
            if (s["game_mode"] == "plo" && s["boards"].size() == 2) {
                sawDoubleBoardShowdown = true;
                for (const auto& seat : s["seats"]) {
                    if (seat["in_hand"] == true) {
                        EXPECT_EQ(seat["cards"].size(), 4u);
                    }
                }
            }
        }
        if (s["payout_applied"] == true) {
            sawPayout = true;
            double paid = 0;
            for (const auto& [seat, delta] : s["payout_deltas"].items()) {
                EXPECT_GT(delta.get<double>(), 0) << "payouts only add chips";
                paid += delta.get<double>();
            }
            EXPECT_DOUBLE_EQ(paid, s["pot"].get<double>());
        }
        for (const auto& text : step.messages)
            if (Json::parse(text)["type"] == "seat_cleared") sawSeatCleared = true;
        const int remaining = s["tournament"]["players_remaining"];
        if (firstRemaining < 0) firstRemaining = remaining;
        lowestRemaining = std::min(lowestRemaining, remaining);
        if (s["tournament"]["level"] == 2) sawLevelTwo = true;
        if (s.contains("end_night")) {
            sawEndNight = true;
            EXPECT_EQ(s["end_night"]["mode"], "tournament");
            EXPECT_FALSE(s["end_night"]["players"].empty());
            EXPECT_EQ(s["tournament"]["completed"], true);
        } else if (sawEndNight) {
            sawNextNight = true;
        }
        // Chips are conserved: between hands every stack adds up to the buy-ins.
        if (phase == "waiting") {
            double chips = 0;
            for (const auto& [name, entry] : s["player_profits"].items()) chips += entry["stack"].get<double>();
            EXPECT_DOUBLE_EQ(chips, 20000.0 * s["tournament"]["players_start"].get<double>()) << "step " << i;
        }
    }
    EXPECT_TRUE(sawHoldemShowdown);
    EXPECT_TRUE(sawDoubleBoardShowdown);
    EXPECT_TRUE(sawPayout);
    EXPECT_TRUE(sawSeatCleared);
    EXPECT_LT(lowestRemaining, firstRemaining);
    EXPECT_TRUE(sawLevelTwo);
    EXPECT_TRUE(sawEndNight);
    EXPECT_TRUE(sawNextNight);
    EXPECT_EQ(phases, (std::set<std::string>{"waiting", "gather_cards", "active", "showdown"}));
}

TEST(ShowScript, LevelClockCountsDownInRealSecondsAtTheSpeed) {
    ShowSettings settings = fixedSettings(2, 6);
    settings.speed = 10;
    ShowScript script(std::move(settings));
    const Json first = Json::parse(script.next().snapshot);
    // A 300-second level at ten times speed ends 30 real seconds after the start.
    EXPECT_DOUBLE_EQ(first["tournament"]["level_ends_at"].get<double>(), 1'700'000'030.0);
    EXPECT_DOUBLE_EQ(first["tournament"]["remaining"].get<double>(), 30.0);
}

TEST(ShowScript, PlayerNamesComeFromTheSettingInSeatOrder) {
    ShowSettings settings = fixedSettings(4, 6);
    settings.playerNames = {"request_keyframe", "Zoë"};
    ShowScript script(std::move(settings));
    const Json seats = Json::parse(script.next().snapshot)["seats"];
    EXPECT_EQ(seats[0]["name"], "request_keyframe");
    EXPECT_EQ(seats[1]["name"], "Zoë");
    EXPECT_EQ(seats[2]["name"], "Glen");
}

}  // namespace
}  // namespace backend_sim
