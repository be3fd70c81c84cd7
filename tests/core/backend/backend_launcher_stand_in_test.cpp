// The launcher against the real stand-in engine (the program run.sh starts),
// on the port of the FC_BACKEND_PORT setting, else one chosen free at run time.
// These tests hold the ctest lock "feltcast_backend_port" with the stand-in's
// own tests. The stale-engine match is narrowed to this test's own folder, so
// no other engine on the machine is ever touched.
#include <gtest/gtest.h>

#include "core/backend/backend_launcher.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/http/http_client.h"
#include "platform/paths/paths.h"
#include "platform/process/child_process.h"
#include "platform/process/proc_table.h"
#include "tests/core/backend/fake_engine.h"

namespace core::backend {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

class BackendLauncherWithStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path standIn = platform::paths::resources() / "feltcast-backend";
        if (!isExecutableFile(standIn))
            GTEST_SKIP() << "the stand-in engine is not built at " << standIn
                         << " (build the feltcast_backend_sim target first)";
        char pattern[] = "/tmp/fc-standin-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "resources");
        fs::create_directory_symlink(root_, root_ / "project");
        // Started through a link in this test's folder: its command line names
        // the folder, which is all the stale-engine match accepts.
        fs::create_symlink(standIn, root_ / "resources" / "feltcast-backend");
        const char* setting = std::getenv("FC_BACKEND_PORT");
        savedPortSetting_ = setting ? std::optional<std::string>(setting) : std::nullopt;
        if (!setting) ::setenv("FC_BACKEND_PORT", std::to_string(fake_engine::freePort()).c_str(), 1);
        ::setenv("FELTCAST_SIM_SPEED", "50", 1);
        ::setenv("FELTCAST_SIM_SEED", "7", 1);
    }

    void TearDown() override {
        if (launcher_) {
            launcher_->stop();
            launcher_->waitUntilStopped();
            launcher_.reset();
        }
        for (pid_t pid : ourEngines()) ::kill(pid, SIGKILL);
        if (!savedPortSetting_) ::unsetenv("FC_BACKEND_PORT");
        ::unsetenv("FELTCAST_SIM_IGNORE_SIGTERM");
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }

    std::shared_ptr<BackendLauncher> makeLauncher() {
        BackendLinkSettings s;
        s.port = backendPortSetting();
        s.resourcesDir = root_ / "resources";
        s.projectRoot = root_ / "project";
        s.desktopProject = root_ / "no-desktop";
        s.logsDir = root_ / "logs";
        s.engineMatch.enginePatterns = {root_.string()};
        s.gate = &gate_;
        s.livenessInterval = 1h;  // checks are driven by hand
        s.exitResumePause = 100ms;
        s.forcedRestartPause = 200ms;
        s.stopGrace = 500ms;
        launcher_ = BackendLauncher::create(std::move(s));
        return launcher_;
    }

    // Stand-in engines started from this test's folder that still run.
    std::vector<pid_t> ourEngines() const {
        std::vector<pid_t> found;
        if (root_.empty()) return found;
        for (const auto& entry : platform::process::ProcTable().processes())
            if (entry.commandLine.find(root_.string()) != std::string::npos && entry.pid != ::getpid())
                found.push_back(entry.pid);
        return found;
    }

    platform::Result<platform::http::Response, platform::http::Error> get(const std::string& path,
                                                                          std::string method = "GET",
                                                                          std::string body = {}) {
        platform::http::Request request;
        request.method = std::move(method);
        request.body = std::move(body);
        request.url = "http://127.0.0.1:" + std::to_string(backendPortSetting()) + path;
        return platform::http::perform(request);
    }

    fs::path root_;
    std::optional<std::string> savedPortSetting_;
    BackendReadyGate gate_;
    std::shared_ptr<BackendLauncher> launcher_;
};

TEST_F(BackendLauncherWithStandIn, LaunchesFollowsHealthRelaunchesAfterAKillAndStopsLeavingNone) {
    auto launcher = makeLauncher();
    ASSERT_TRUE(launcher->start());
    ASSERT_TRUE(launcher->waitForHealth()) << launcher->backendStatus.get().message;
    EXPECT_EQ(launcher->backendStatus.get(), BackendStatus::running());
    EXPECT_TRUE(gate_.isReady());
    auto snapshot = get("/api/snapshot");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->status, 200);
    EXPECT_NE(snapshot->body.find("state_version"), std::string::npos);

    const pid_t first = launcher->enginePid();
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] {
        return launcher->enginePid() != first && launcher->backendStatus.get() == BackendStatus::running();
    }));
    EXPECT_EQ(ourEngines(), std::vector<pid_t>{launcher->enginePid()});

    launcher->stop();
    launcher->waitUntilStopped();
    EXPECT_TRUE(ourEngines().empty());
    EXPECT_FALSE(launcher->isPortTaken());
}

TEST_F(BackendLauncherWithStandIn, AnEngineThatIgnoresSigtermIsKilledBeforeStopReturns) {
    ::setenv("FELTCAST_SIM_IGNORE_SIGTERM", "1", 1);
    auto launcher = makeLauncher();
    ASSERT_TRUE(launcher->start());
    ASSERT_TRUE(launcher->waitForHealth());
    launcher->stop();
    launcher->waitUntilStopped();
    EXPECT_TRUE(ourEngines().empty());
}

TEST_F(BackendLauncherWithStandIn, AnEngineWhoseHealthFallsSilentIsRestartedOnce) {
    auto launcher = makeLauncher();
    ASSERT_TRUE(launcher->start());
    ASSERT_TRUE(launcher->waitForHealth());
    const pid_t hung = launcher->enginePid();
    auto faults = get("/sim/faults", "POST", "health_silent");
    ASSERT_TRUE(faults);
    ASSERT_EQ(faults->status, 200);

    for (int check = 0; check < 3; ++check) launcher->checkLivenessNow();
    EXPECT_NE(launcher->enginePid(), hung);
    EXPECT_EQ(launcher->backendStatus.get(), BackendStatus::running());
    EXPECT_TRUE(eventually([&] { return ourEngines() == std::vector<pid_t>{launcher->enginePid()}; }))
        << "the silent engine lived on, or a second successor was launched";
}

TEST_F(BackendLauncherWithStandIn, AStaleStandInOnThePortIsEndedAndReplaced) {
    platform::process::SpawnOptions stale;
    stale.executable = root_ / "resources" / "feltcast-backend";
    stale.environment = platform::process::currentEnvironment();
    platform::process::setEnvironmentEntry(stale.environment, "FELTCAST_SIM_PORT",
                                           std::to_string(backendPortSetting()));
    auto staleEngine = platform::process::ChildProcess::spawn(stale);
    ASSERT_TRUE(staleEngine);
    auto launcher = makeLauncher();
    ASSERT_TRUE(eventually([&] { return launcher->isPortTaken(); }));
    ASSERT_TRUE(launcher->start());
    EXPECT_TRUE(staleEngine.value()->waitForExit(10s));
    ASSERT_TRUE(launcher->waitForHealth());
    EXPECT_EQ(ourEngines(), std::vector<pid_t>{launcher->enginePid()});
}

}  // namespace
}  // namespace core::backend
