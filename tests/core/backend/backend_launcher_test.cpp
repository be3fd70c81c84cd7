// The launcher against the fake engine on a port chosen at run time, with the
// stale-engine match narrowed to this test's own folder so that no other
// engine on the machine is ever touched.
#include <gtest/gtest.h>

#include "core/backend/backend_launcher.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/process/child_process.h"
#include "tests/core/backend/fake_engine.h"

namespace core::backend {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

class BackendLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/fc-launcher-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "resources");
        fs::create_directory_symlink(root_, root_ / "project");
        fs::create_symlink(fs::read_symlink("/proc/self/exe"), root_ / "resources" / "feltcast-backend");
        port_ = fake_engine::freePort();
        setMode("healthy");
        ::setenv("FC_FAKE_ENGINE_LOG", (root_ / "launches").c_str(), 1);
        ::setenv("FC_FAKE_ENGINE_HANG", (root_ / "hang").c_str(), 1);
    }

    void TearDown() override {
        if (launcher_) {
            launcher_->stop();
            launcher_->waitUntilStopped();
            launcher_.reset();
        }
        for (pid_t pid : fake_engine::launches(root_ / "launches")) ::kill(pid, SIGKILL);
        ::unsetenv("FC_FAKE_ENGINE_MODE");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void setMode(const char* mode) { ::setenv("FC_FAKE_ENGINE_MODE", mode, 1); }

    BackendLinkSettings settings() {
        BackendLinkSettings s;
        s.port = port_;
        s.resourcesDir = root_ / "resources";
        s.projectRoot = root_ / "project";
        s.desktopProject = root_ / "no-desktop";
        s.logsDir = root_ / "logs";
        s.engineMatch.enginePatterns = {root_.string()};
        s.gate = &gate_;
        s.livenessInterval = 1h;  // checks are driven by hand
        s.exitResumePause = 100ms;
        s.forcedRestartPause = 200ms;
        s.stopGrace = 300ms;
        return s;
    }

    std::shared_ptr<BackendLauncher> makeLauncher(BackendLinkSettings s) {
        launcher_ = BackendLauncher::create(std::move(s));
        return launcher_;
    }

    std::vector<pid_t> launches() { return fake_engine::launches(root_ / "launches"); }
    std::size_t liveEngines() {
        std::size_t alive = 0;
        for (pid_t pid : launches()) alive += fake_engine::processAlive(pid);
        return alive;
    }

    fs::path root_;
    std::uint16_t port_ = 0;
    BackendReadyGate gate_;
    std::shared_ptr<BackendLauncher> launcher_;
};

TEST_F(BackendLauncherTest, StartsWaitsForHealthOpensTheGateAndStopsLeavingNoEngine) {
    auto launcher = makeLauncher(settings());
    std::atomic<int> ran{0};
    gate_.whenReady([&] { ran++; });

    ASSERT_TRUE(launcher->start());
    EXPECT_EQ(launcher->backendStatus.get(), BackendStatus::starting());
    ASSERT_TRUE(launcher->waitForHealth());
    EXPECT_EQ(launcher->backendStatus.get(), BackendStatus::running());
    EXPECT_TRUE(eventually([&] { return ran == 1; }));
    const pid_t engine = launcher->enginePid();
    ASSERT_GT(engine, 0);
    std::ifstream log(root_ / "logs" / "backend.log");
    EXPECT_TRUE(log.good());

    launcher->stop();
    EXPECT_EQ(launcher->backendStatus.get(), BackendStatus::stopped());
    EXPECT_FALSE(gate_.isReady());
    launcher->waitUntilStopped();
    EXPECT_TRUE(eventually([&] { return !fake_engine::processAlive(engine); }, 5s));
    EXPECT_FALSE(launcher->start()) << "a stopped launcher stays stopped";
}

TEST_F(BackendLauncherTest, AnEngineThatIgnoresSigtermIsKilledAtStop) {
    setMode("ignore-term");
    auto launcher = makeLauncher(settings());
    ASSERT_TRUE(launcher->start());
    ASSERT_TRUE(launcher->waitForHealth());
    const pid_t engine = launcher->enginePid();
    launcher->stop();
    launcher->waitUntilStopped();  // the firm end happens before this returns
    EXPECT_FALSE(fake_engine::processAlive(engine));
    EXPECT_EQ(liveEngines(), 0u);
}

TEST_F(BackendLauncherTest, AnEngineThatExitsAfterItsHealthPassIsRelaunched) {
    auto launcher = makeLauncher(settings());
    ASSERT_TRUE(launcher->start());
    ASSERT_TRUE(launcher->waitForHealth());
    const pid_t first = launcher->enginePid();

    ::kill(first, SIGKILL);
    ASSERT_TRUE(eventually([&] {
        return launcher->enginePid() != first && launcher->backendStatus.get() == BackendStatus::running();
    }));
    EXPECT_EQ(launches().size(), 2u);
    EXPECT_EQ(launcher->restartCount(), 0) << "a healthy relaunch starts the count afresh";
    EXPECT_TRUE(eventually([&] { return gate_.isReady(); }));
    EXPECT_EQ(liveEngines(), 1u);
}

TEST_F(BackendLauncherTest, AnEngineThatEndsOnceQuittingBeganIsNotRelaunched) {
    auto launcher = makeLauncher(settings());
    ASSERT_TRUE(launcher->start());
    ASSERT_TRUE(launcher->waitForHealth());
    const pid_t engine = launcher->enginePid();

    // A terminal's Ctrl-C reaches the engine together with the application.
    launcher->beginQuit();
    ::kill(engine, SIGTERM);
    ASSERT_TRUE(eventually([&] { return !fake_engine::processAlive(engine); }, 5s));
    launcher->stop();
    launcher->waitUntilStopped();
    EXPECT_EQ(launches().size(), 1u);
    EXPECT_EQ(liveEngines(), 0u);
    EXPECT_EQ(launcher->backendStatus.get(), BackendStatus::stopped());
}

TEST_F(BackendLauncherTest, AnEngineThatKeepsExitingDuringStartFailsAfterThreeRelaunches) {
    setMode("exit");
    auto launcher = makeLauncher(settings());
    ASSERT_TRUE(launcher->start());
    EXPECT_FALSE(launcher->waitForHealth());
    EXPECT_EQ(launcher->backendStatus.get(),
              BackendStatus::failed("Backend failed to start after 3 attempts. Try restarting the app."));
    EXPECT_EQ(launches().size(), 4u);
}

TEST_F(BackendLauncherTest, AnEngineThatStopsAnsweringIsRestartedOnceWithNoOrphan) {
    auto launcher = makeLauncher(settings());
    ASSERT_TRUE(launcher->start());
    ASSERT_TRUE(launcher->waitForHealth());
    const pid_t hung = launcher->enginePid();
    std::ofstream(root_ / "hang") << hung;

    launcher->checkLivenessNow();
    launcher->checkLivenessNow();
    EXPECT_EQ(launcher->livenessFailCount(), 2);
    EXPECT_EQ(launcher->enginePid(), hung);
    launcher->checkLivenessNow();  // the third failure: forced restart

    EXPECT_NE(launcher->enginePid(), hung);
    EXPECT_EQ(launcher->backendStatus.get(), BackendStatus::running());
    EXPECT_TRUE(eventually([&] { return !fake_engine::processAlive(hung); }));
    // The terminated engine's exit handler must not relaunch a second one.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(launches().size(), 2u);
    EXPECT_EQ(liveEngines(), 1u);
}

TEST_F(BackendLauncherTest, AHungEngineIsHeldWhileTheStreamStillFlowsThroughIt) {
    auto s = settings();
    std::atomic<int> toasts{0}, reports{0}, dismissals{0};
    s.isLive = [] { return true; };
    s.handoff = [] { return BackendLinkSettings::Handoff{false, std::chrono::steady_clock::now() - 1200ms}; };
    s.showStallToast = [&] { toasts++; };
    s.dismissStallToast = [&] { dismissals++; };
    s.sendCrashReport = [&](const std::string& reason) {
        if (reason == "backend_unresponsive_live") reports++;
    };
    auto launcher = makeLauncher(std::move(s));
    ASSERT_TRUE(launcher->start());
    ASSERT_TRUE(launcher->waitForHealth());
    const pid_t engine = launcher->enginePid();
    std::ofstream(root_ / "hang") << engine;

    for (int i = 0; i < 4; ++i) launcher->checkLivenessNow();
    EXPECT_EQ(launcher->enginePid(), engine);
    EXPECT_EQ(launcher->livenessFailCount(), 2);
    EXPECT_EQ(toasts, 1);
    EXPECT_EQ(reports, 1);

    fs::remove(root_ / "hang");
    launcher->checkLivenessNow();
    EXPECT_EQ(launcher->livenessFailCount(), 0);
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(launches().size(), 1u);
}

TEST_F(BackendLauncherTest, AStaleEngineOnThePortIsNamedEndedAndReplaced) {
    platform::process::SpawnOptions stale;
    stale.executable = root_ / "resources" / "feltcast-backend";
    stale.environment = platform::process::currentEnvironment();
    platform::process::setEnvironmentEntry(stale.environment, "FELTCAST_SIM_PORT", std::to_string(port_));
    auto staleEngine = platform::process::ChildProcess::spawn(stale);
    ASSERT_TRUE(staleEngine);
    auto launcher = makeLauncher(settings());
    ASSERT_TRUE(eventually([&] { return launcher->isPortTaken(); }));

    BackendStatus conflict;
    auto watch = launcher->backendStatus.publisher().sink([&](const BackendStatus& status) {
        if (status.kind == BackendStatus::Kind::portConflict) conflict = status;
    });
    ASSERT_TRUE(launcher->start());
    EXPECT_EQ(conflict, BackendStatus::portConflict(staleEngine.value()->pid(), "feltcast-backend"));
    EXPECT_TRUE(staleEngine.value()->waitForExit(5s));
    ASSERT_TRUE(launcher->waitForHealth());
    EXPECT_NE(launcher->enginePid(), staleEngine.value()->pid());
}

TEST_F(BackendLauncherTest, AnotherUsersListenerIsLeftAloneAndNotTrustedAsOurEngine) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
    const pid_t other = ::fork();
    if (other == 0) {
        ::setenv("FELTCAST_SIM_PORT", std::to_string(port_).c_str(), 1);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(9);
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        ::execl(self.c_str(), self.c_str(), root_.c_str(), nullptr);
        ::_exit(9);
    }
    auto launcher = makeLauncher(settings());
    ASSERT_TRUE(eventually([&] { return launcher->isPortTaken(); }));

    ASSERT_TRUE(launcher->start());
    EXPECT_FALSE(launcher->waitForHealth());
    EXPECT_EQ(launcher->backendStatus.get().kind, BackendStatus::Kind::failed);
    EXPECT_TRUE(fake_engine::processAlive(other)) << "another user's process is never signalled";
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST_F(BackendLauncherTest, ForcedStartupSignInSkipsTheLaunch) {
    auto s = settings();
    s.forceStartupSignIn = [] { return true; };
    auto launcher = makeLauncher(std::move(s));
    EXPECT_FALSE(launcher->start());
    EXPECT_EQ(launcher->backendStatus.get(), BackendStatus::stopped());
    EXPECT_TRUE(launches().empty());
}

TEST_F(BackendLauncherTest, NoEngineFoundFails) {
    auto s = settings();
    s.resourcesDir = root_ / "empty";
    s.projectRoot = root_ / "empty";
    auto launcher = makeLauncher(std::move(s));
    // The fixed python3 paths may exist on this machine; only check the
    // packaged-engine-free case when none does.
    if (isExecutableFile("/usr/bin/python3") || isExecutableFile("/usr/local/bin/python3"))
        GTEST_SKIP() << "a system python3 would be chosen";
    EXPECT_FALSE(launcher->start());
    EXPECT_EQ(launcher->backendStatus.get(), BackendStatus::failed("Backend engine not found. Please reinstall the app."));
}

}  // namespace
}  // namespace core::backend
