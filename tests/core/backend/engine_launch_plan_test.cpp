#include <gtest/gtest.h>

#include "core/backend/engine_launch_plan.h"

#include <set>

namespace core::backend {
namespace {
namespace fs = std::filesystem;

IsExecutable only(std::set<std::string> present) {
    return [present](const fs::path& p) { return present.count(p.string()) > 0; };
}
FindExecutable nothingOnPath() {
    return [](const std::string&) { return std::optional<fs::path>(); };
}

TEST(EngineLaunchPlan, CandidatesAreTriedInOrder) {
    struct Case {
        std::set<std::string> present;
        std::string executable;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {{"/R/feltcast-backend-x86_64/feltcast-backend", "/R/feltcast-backend"},
         "/R/feltcast-backend-x86_64/feltcast-backend", {}},
        {{"/R/feltcast-backend/feltcast-backend", "/P/.venv/bin/python3"}, "/R/feltcast-backend/feltcast-backend", {}},
        {{"/P/.venv/bin/python3", "/D/.venv/bin/python3", "/usr/bin/python3"}, "/P/.venv/bin/python3", {"/P/app.py"}},
        {{"/D/.venv/bin/python3", "/usr/bin/python3"}, "/D/.venv/bin/python3", {"/P/app.py"}},
        {{"/usr/local/bin/python3", "/usr/bin/python3"}, "/usr/local/bin/python3", {"/P/app.py"}},
    };
    for (const auto& c : cases) {
        auto command = chooseEngineCommand("/R", "/P", "/D", only(c.present), nothingOnPath());
        ASSERT_TRUE(command);
        EXPECT_EQ(command->executable, c.executable);
        EXPECT_EQ(command->arguments, c.arguments);
    }
    EXPECT_FALSE(chooseEngineCommand("", "/P", "/D", only({"/feltcast-backend"}), nothingOnPath()));
    auto viaPath = chooseEngineCommand("", "/P", "/D", only({}), [](const std::string&) {
        return std::optional<fs::path>("/home/u/bin/python3");
    });
    ASSERT_TRUE(viaPath);
    EXPECT_EQ(viaPath->logLine, "🚀 Launching backend via PATH python3: /home/u/bin/python3");
}

TEST(EngineLaunchPlan, EnvironmentEntriesAndLogLines) {
    EngineEnvironmentInputs inputs;
    inputs.operatorSub = "abcd";
    inputs.accountBindingPath = "/S/account_binding.json";
    inputs.cloudSyncEnabled = true;  // but no data root: no bucket
    inputs.recordingsDirectory = "/Rec";
    auto env = buildEngineEnvironment({"PYTHONPATH=/old", "HOME=/h"}, "/P", "", inputs, only({}));
    auto value = [&](const char* name) {
        std::string prefix = std::string(name) + "=";
        for (const auto& e : env.entries)
            if (e.rfind(prefix, 0) == 0) return std::optional<std::string>(e.substr(prefix.size()));
        return std::optional<std::string>();
    };
    EXPECT_EQ(value("PATH"), "/opt/homebrew/bin:/usr/local/bin:");
    EXPECT_EQ(value("PYTHONPATH"), "/P");
    EXPECT_EQ(value("SENTRY_RELEASE"), "feltcast-engine@?+?");
    EXPECT_EQ(value("FELTCAST_OPERATOR_SUB"), "abcd");
    EXPECT_FALSE(value("FELTCAST_DATA_ROOT"));
    EXPECT_FALSE(value("FELTCAST_ACCOUNT_BUCKET"));
    EXPECT_EQ(value("HOME"), "/h");
    bool subjectLine = false;
    for (const auto& [level, line] : env.logLines) subjectLine |= line == "🔑 FELTCAST_OPERATOR_SUB set (abcd…)";
    EXPECT_TRUE(subjectLine);

    inputs.accountDataRoot = "/S/accounts/abcd";
    env = buildEngineEnvironment({"PATH=/usr/bin"}, "/P", "", inputs, only({}));
    EXPECT_EQ(value("FELTCAST_ACCOUNT_BUCKET"), "feltcast-accounts");
    EXPECT_EQ(value("PATH"), "/opt/homebrew/bin:/usr/local/bin:/usr/bin");
}

TEST(EngineLaunchPlan, ShortSubjectKeepsWholeCharacters) {
    EXPECT_EQ(shortSubject("1234567890"), "123456…");
    EXPECT_EQ(shortSubject("ab"), "ab…");
    EXPECT_EQ(shortSubject("ééééééé"), "éééééé…");
}

}  // namespace
}  // namespace core::backend
