// Children started without a shell: clean signal state and descriptors, exec
// failures reported, exits watched through the pidfd, children ended with
// their parent, and detached starts that outlive it.
//
// Some cases need a parent process of our own: the test binary re-executes
// itself with FC_CHILD_TEST_ROLE set and plays that part before main runs.
#include <gtest/gtest.h>

#include "platform/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/platform/temp_dir.h"

namespace platform::process {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kLeakedFd = 40;

SpawnOptions programOptions(const fs::path& program, std::vector<std::string> arguments) {
    SpawnOptions options;
    options.executable = program;
    options.arguments = std::move(arguments);
    options.environment = currentEnvironment();
    return options;
}

// ---- the roles the test binary plays as a parent ---------------------------

void waitForever() {
    for (;;) ::pause();
}

// Spoils its own signal state and descriptors, then reports what its
// children see.
void reportRole() {
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGUSR2);
    ::sigaddset(&blocked, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);  // before the supervisor thread exists
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    ::dup2(1, kLeakedFd);  // not close-on-exec
    auto status = ChildProcess::spawn(programOptions("/bin/cat", {"/proc/self/status"}));
    if (!status || !status.value()->waitForExit(30s)) ::_exit(3);
    auto leak = ChildProcess::spawn(programOptions("/usr/bin/test", {"-e", "/proc/self/fd/" + std::to_string(kLeakedFd)}));
    if (!leak || !leak.value()->waitForExit(30s)) ::_exit(3);
    std::printf("leaked-fd-test=%d\n", leak.value()->termination()->code);
    std::fflush(stdout);
    ::_exit(0);
}

// Starts a long sleep, names it, and waits to be killed.
void parentRole() {
    auto child = ChildProcess::spawn(programOptions("/bin/sleep", {"300"}));
    if (!child) ::_exit(3);
    std::printf("%d\n", child.value()->pid());
    std::fflush(stdout);
    waitForever();
}

// Starts a detached copy of a program that waits for this process to end.
void relaunchRole() {
    SpawnOptions options = programOptions("/usr/bin/touch", {std::getenv("FC_CHILD_TEST_MARKER")});
    options.startAfterExitOf = ::getpid();
    if (!ChildProcess::spawnDetached(options)) ::_exit(3);
    std::printf("spawned\n");
    std::fflush(stdout);
    waitForever();
}

[[maybe_unused]] const bool roleHandled = [] {
    const char* role = std::getenv("FC_CHILD_TEST_ROLE");
    if (!role) return false;
    const std::string name = role;
    if (name == "report") reportRole();
    if (name == "parent") parentRole();
    if (name == "relaunch") relaunchRole();
    ::_exit(4);
}();

// ---- helpers of the tests ------------------------------------------------------

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// Runs this test binary in a role, its output going to `output`.
std::shared_ptr<ChildProcess> startRole(const std::string& role, const fs::path& output,
                                        std::vector<std::pair<std::string, std::string>> extra = {}) {
    SpawnOptions options = programOptions(fs::read_symlink("/proc/self/exe"), {});
    setEnvironmentEntry(options.environment, "FC_CHILD_TEST_ROLE", role);
    for (const auto& [name, value] : extra) setEnvironmentEntry(options.environment, name, value);
    int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    options.outputFd = fd;
    auto child = ChildProcess::spawn(options);
    ::close(fd);
    EXPECT_TRUE(child) << (child ? "" : child.error());
    return child ? child.value() : nullptr;
}

std::string statusField(const std::string& status, const std::string& name) {
    auto at = status.find(name + ":");
    if (at == std::string::npos) return "missing";
    auto start = status.find_first_not_of(" \t", at + name.size() + 1);
    return status.substr(start, status.find('\n', start) - start);
}

// ---- tests ---------------------------------------------------------------------

TEST(ChildProcess, AChildStartsWithAnEmptyMaskDefaultHandlersAndOnlyTheStandardDescriptors) {
    TempDir dir;
    auto parent = startRole("report", dir / "out");
    ASSERT_TRUE(parent);
    ASSERT_TRUE(parent->waitForExit(60s));
    ASSERT_EQ(parent->termination()->code, 0) << readText(dir / "out");
    const std::string out = readText(dir / "out");
    EXPECT_EQ(statusField(out, "SigBlk"), "0000000000000000") << "the parent blocked SIGUSR2 and SIGTERM";
    EXPECT_EQ(statusField(out, "SigIgn"), "0000000000000000") << "the parent ignored SIGPIPE and SIGHUP";
    EXPECT_NE(out.find("leaked-fd-test=1"), std::string::npos) << "descriptor " << kLeakedFd << " reached the child";
}

TEST(ChildProcess, AProgramThatCannotStartIsReportedWithTheSystemsReason) {
    TempDir dir;
    std::ofstream(dir / "not-executable") << "data";
    struct Case {
        fs::path program;
        fs::path workingDirectory;
        const char* reason;
    } cases[] = {
        {dir / "missing", {}, "No such file or directory"},
        {dir / "not-executable", {}, "Permission denied"},
        {"/bin/true", dir / "no-such-folder", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SpawnOptions options = programOptions(c.program, {});
        options.workingDirectory = c.workingDirectory;
        auto spawned = ChildProcess::spawn(options);
        ASSERT_FALSE(spawned) << c.program;
        EXPECT_EQ(spawned.error(), c.reason) << c.program;
    }
}

TEST(ChildProcess, ExitsAreWatchedThroughThePidfd) {
    auto failing = ChildProcess::spawn(programOptions("/bin/false", {}));
    ASSERT_TRUE(failing);
    std::atomic<int> handled{0};
    failing.value()->setTerminationHandler([&](const ChildProcess&) { handled++; });
    ASSERT_TRUE(failing.value()->waitForExit(30s));
    EXPECT_TRUE(eventually([&] { return handled == 1; }));
    EXPECT_TRUE(failing.value()->termination()->exited);
    EXPECT_EQ(failing.value()->termination()->status(), 1);
    EXPECT_FALSE(failing.value()->isRunning());
    EXPECT_FALSE(failing.value()->signal(SIGTERM)) << "a reaped child is never signalled";
    int late = 0;
    failing.value()->setTerminationHandler([&](const ChildProcess&) { late++; });
    EXPECT_EQ(late, 1) << "a handler set after the end runs at once";

    auto sleeper = ChildProcess::spawn(programOptions("/bin/sleep", {"300"}));
    ASSERT_TRUE(sleeper);
    EXPECT_TRUE(sleeper.value()->isRunning());
    EXPECT_FALSE(sleeper.value()->waitForExit(20ms));
    ASSERT_TRUE(sleeper.value()->signal(SIGTERM));
    ASSERT_TRUE(sleeper.value()->waitForExit(30s));
    EXPECT_FALSE(sleeper.value()->termination()->exited);
    EXPECT_EQ(sleeper.value()->termination()->status(), SIGTERM);
}

TEST(ChildProcess, AChildEndsWhenItsParentDies) {
    TempDir dir;
    auto parent = startRole("parent", dir / "out");
    ASSERT_TRUE(parent);
    ASSERT_TRUE(eventually([&] { return readText(dir / "out").find('\n') != std::string::npos; }));
    const pid_t grandchild = std::stoi(readText(dir / "out"));
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, grandchild, 0));
    ASSERT_GE(watch, 0);
    pollfd ended{watch, POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 0), 0) << "the grandchild runs while its parent does";

    ASSERT_TRUE(parent->signal(SIGKILL));
    EXPECT_EQ(::poll(&ended, 1, 30'000), 1) << "the grandchild outlived its parent";
    ::close(watch);
}

TEST(ChildProcess, ADetachedChildRunsOnItsOwn) {
    TempDir dir;
    SpawnOptions options = programOptions("/usr/bin/touch", {(dir / "ran").string()});
    options.startDelay = 50ms;
    ASSERT_TRUE(ChildProcess::spawnDetached(options));
    EXPECT_TRUE(eventually([&] { return fs::exists(dir / "ran"); }));

    options.executable = dir / "missing";
    auto missing = ChildProcess::spawnDetached(options);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(ChildProcess, ADetachedChildCanWaitForItsParentToEnd) {
    TempDir dir;
    auto parent = startRole("relaunch", dir / "out", {{"FC_CHILD_TEST_MARKER", (dir / "ran").string()}});
    ASSERT_TRUE(parent);
    ASSERT_TRUE(eventually([&] { return readText(dir / "out") == "spawned\n"; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(dir / "ran")) << "started while its parent still ran";
    ASSERT_TRUE(parent->signal(SIGKILL));
    EXPECT_TRUE(eventually([&] { return fs::exists(dir / "ran"); }));
}

TEST(ChildProcessEnvironment, EntriesAreSetReplacedAndRead) {
    std::vector<std::string> environment{"A=1", "AB=2"};
    setEnvironmentEntry(environment, "A", "3");
    setEnvironmentEntry(environment, "C", "4");
    EXPECT_EQ(environment, (std::vector<std::string>{"A=3", "AB=2", "C=4"}));
    EXPECT_EQ(environmentEntry(environment, "AB"), "2");
    EXPECT_EQ(environmentEntry(environment, "B"), std::nullopt);
}

}  // namespace
}  // namespace platform::process
