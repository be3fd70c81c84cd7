// The simulator's knobs and its fault frames.
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "tools/backend-sim/faults.h"
#include "tools/backend-sim/sim_config.h"

namespace backend_sim {
namespace {

using Json = nlohmann::json;

platform::Result<SimConfig, std::string> configFrom(std::map<std::string, std::string> env) {
    return configFromEnvironment([&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

TEST(SimConfig, DefaultsWithoutEnvironment) {
    auto config = configFrom({});
    ASSERT_TRUE(config);
    EXPECT_EQ(config->port, 3000);
    EXPECT_EQ(config->speed, 1.0);
    EXPECT_EQ(config->seatCount, 0);
    EXPECT_FALSE(config->ignoreSigterm);
    EXPECT_FALSE(config->operatorSignedIn);
    EXPECT_TRUE(config->dataRoot.empty());  // no program reading without a data root
    EXPECT_EQ(config->hevcKbps, -1);
}

TEST(SimConfig, ReadsEveryKnob) {
    auto config = configFrom({{"FELTCAST_SIM_PORT", "3100"},
                              {"FELTCAST_SIM_SEED", "18446744073709551615"},
                              {"FELTCAST_SIM_SPEED", "250.5"},
                              {"FELTCAST_SIM_SEATS", "9"},
                              {"FELTCAST_SIM_NIGHT_HANDS", "12"},
                              {"FELTCAST_SIM_NAMES", "Ana,Bo"},
                              {"FELTCAST_SIM_FAULTS", "health_503"},
                              {"FELTCAST_SIM_FAULT_DELAY_S", "2.5"},
                              {"FELTCAST_SIM_OVERSIZE_BYTES", "4096"},
                              {"FELTCAST_SIM_IGNORE_SIGTERM", "1"},
                              {"FELTCAST_OPERATOR_SUB", "1234567890"},
                              {"FELTCAST_SIM_OFFLINE", "1"},
                              {"FELTCAST_DATA_ROOT", "/srv/feltcast"},
                              {"FC_PROGRAM_FILES_DIR", "/run/feltcast"},
                              {"FFMPEG_BIN", "/opt/ffmpeg/bin/ffmpeg"},
                              {"FELTCAST_SIM_HEVC_KBPS", "6000"}});
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->port, 3100);
    EXPECT_EQ(config->seed, 18446744073709551615ULL);
    EXPECT_EQ(config->speed, 250.5);
    EXPECT_EQ(config->seatCount, 9);
    EXPECT_EQ(config->nightHands, 12);
    EXPECT_EQ(config->playerNames, (std::vector<std::string>{"Ana", "Bo"}));
    EXPECT_EQ(config->faults, "health_503");
    EXPECT_EQ(config->faultDelaySeconds, 2.5);
    EXPECT_EQ(config->oversizeBytes, 4096u);
    EXPECT_TRUE(config->ignoreSigterm);
    EXPECT_TRUE(config->operatorSignedIn);
    EXPECT_TRUE(config->offline);
    EXPECT_EQ(config->dataRoot, "/srv/feltcast");
    EXPECT_EQ(config->programFilesDir, "/run/feltcast");
    EXPECT_EQ(config->ffmpegBin, "/opt/ffmpeg/bin/ffmpeg");
    EXPECT_EQ(config->hevcKbps, 6000);
}

TEST(SimConfig, RejectsBadValuesNamingTheVariable) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"FELTCAST_SIM_PORT", "0"},          {"FELTCAST_SIM_PORT", "65536"},
        {"FELTCAST_SIM_PORT", "30 00"},      {"FELTCAST_SIM_PORT", "-1"},
        {"FELTCAST_SIM_SEED", "-5"},         {"FELTCAST_SIM_SEED", "18446744073709551616"},
        {"FELTCAST_SIM_SPEED", "0"},         {"FELTCAST_SIM_SPEED", "nan"},
        {"FELTCAST_SIM_SPEED", "1e9"},       {"FELTCAST_SIM_SEATS", "5"},
        {"FELTCAST_SIM_SEATS", "10"},        {"FELTCAST_SIM_NIGHT_HANDS", "0"},
        {"FELTCAST_SIM_NAMES", "Ana,,Bo"},   {"FELTCAST_SIM_NAMES", "tab\there"},
        {"FELTCAST_SIM_NAMES", "bad\xff"},   {"FELTCAST_SIM_NAMES", "a,b,c,d,e,f,g,h,i,j"},
        {"FELTCAST_SIM_FAULT_DELAY_S", "-1"}, {"FELTCAST_SIM_OVERSIZE_BYTES", "10"},
        {"FELTCAST_DATA_ROOT", "relative/root"}, {"FELTCAST_SIM_HEVC_KBPS", "-1"},
        {"FELTCAST_SIM_HEVC_KBPS", "fast"},
    };
    for (const auto& [name, value] : bad) {
        auto config = configFrom({{name, value}});
        ASSERT_FALSE(config) << name << "=" << value;
        EXPECT_NE(config.error().find(name), std::string::npos) << config.error();
    }
}

TEST(Faults, ParsesListsAndRejectsUnknownNames) {
    EXPECT_TRUE(parseFaults("")->none());
    EXPECT_TRUE(parseFaults("none")->none());
    auto two = parseFaults(" health_503 , ws_close ");
    ASSERT_TRUE(two);
    EXPECT_EQ(faultNames(*two), "health_503,ws_close");
    auto unknown = parseFaults("health_503,explode");
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("explode"), std::string::npos);
}

TEST(Faults, StartDelayHoldsFaultsBackAndSetTakesEffectAtOnce) {
    FaultSwitch delayed(*parseFaults("health_503"), std::chrono::hours(1));
    EXPECT_FALSE(delayed.active(Fault::Health503));
    delayed.set(*parseFaults("ws_close"));
    EXPECT_TRUE(delayed.active(Fault::WsClose));
    EXPECT_FALSE(delayed.active(Fault::Health503));
}

TEST(Faults, FramesBreakTheWayEachFaultSays) {
    const std::string latest = R"({"seats":[],"hand_phase":"active","pot":10.0,"state_version":9})";
    const std::string older = R"({"seats":[],"hand_phase":"active","pot":4.0,"state_version":7})";
    FaultSet all;
    all.set();
    const auto frames = faultFrames(all, latest, &older, 5000);
    ASSERT_EQ(frames.size(), 5u);

    EXPECT_EQ(frames[0].bytes, older);  // stale version

    EXPECT_TRUE(Json::parse(frames[1].bytes, nullptr, false).is_discarded());  // malformed

    const Json wrong = Json::parse(frames[2].bytes);  // wrong types, same shape and version
    EXPECT_TRUE(wrong["pot"].is_string());
    EXPECT_EQ(wrong["state_version"], 9);
    EXPECT_TRUE(wrong.contains("seats"));

    EXPECT_EQ(frames[3].bytes.size(), 5000u);  // oversize, still valid JSON
    EXPECT_TRUE(Json::parse(frames[3].bytes).contains("hand_phase"));

    EXPECT_TRUE(frames[4].binary);  // not UTF-8, and not a camera relay tag
    EXPECT_EQ(frames[4].bytes.front(), '{');
    EXPECT_TRUE(Json::parse(frames[4].bytes, nullptr, false).is_discarded());

    EXPECT_TRUE(faultFrames(FaultSet{}, latest, &older, 5000).empty());
    FaultSet staleOnly;
    staleOnly.set(static_cast<std::size_t>(Fault::StaleVersion));
    EXPECT_TRUE(faultFrames(staleOnly, latest, nullptr, 5000).empty());
}

}  // namespace
}  // namespace backend_sim
