// The built application end to end against the stand-in engine: it launches
// the engine, sees its health, follows the game hand by hand in the session
// log, serves the program that the engine reads, and at SIGTERM stops in
// order and leaves no engine and no program port behind. Runs the
// application binary of this build tree in a private home, with the engine on
// a free port and the program's files in the test's folder, so a developer's
// own engine and files are never touched (the program ports are the
// settings' range, held under the ctest lock).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "core/services/self_test_run.h"
#include "platform/paths/paths.h"
#include "platform/process/child_process.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::process::ChildProcess;
using Clock = std::chrono::steady_clock;

// Generous: the machine may be loaded; nothing here asserts on speed.
constexpr auto kFollowDeadline = 120s;
constexpr auto kExitDeadline = 30s;

std::uint16_t freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

bool somethingListensOn(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return open;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int countMatches(const std::string& text, const std::regex& pattern) {
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

class AppWithStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        // This binary is <build>/tests/app/fc_app_tests; the application is <build>/app/feltcast.
        app_ = platform::paths::executable().parent_path().parent_path().parent_path() / "app" / "feltcast";
        const fs::path standIn = platform::paths::resources() / "feltcast-backend";
        if (::access(app_.c_str(), X_OK) != 0)
            GTEST_SKIP() << "the application is not built at " << app_ << " (build the feltcast target)";
        if (::access(standIn.c_str(), X_OK) != 0)
            GTEST_SKIP() << "the stand-in engine is not built at " << standIn << " (build feltcast_backend_sim)";
        char folder[] = "/tmp/fc-app-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        root_ = folder;
        port_ = freeLoopbackPort();
        ASSERT_NE(port_, 0);
    }

    void TearDown() override {
        if (app_process_ && app_process_->isRunning()) {
            app_process_->signal(SIGKILL);
            app_process_->waitForExit(5s);
        }
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }

    // The environment of a fresh machine with nothing of the developer's.
    std::vector<std::string> environment() const {
        std::vector<std::string> env;
        for (const auto& entry : platform::process::currentEnvironment()) {
            const std::string name = entry.substr(0, entry.find('='));
            bool drop = name.rfind("FC_", 0) == 0 || name.rfind("FELTCAST_", 0) == 0 || name.rfind("XDG_", 0) == 0 ||
                        name == "HOME" || name == "DBUS_SESSION_BUS_ADDRESS" || name == "LOG_CONSOLE_LEVEL";
            for (auto variable : core::selfTestVariables()) drop = drop || name == variable;
            if (!drop) env.push_back(entry);
        }
        const fs::path home = root_ / "home";
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"HOME", home.string()},
                 {"XDG_DATA_HOME", (home / ".local/share").string()},
                 {"XDG_STATE_HOME", (home / ".local/state").string()},
                 {"XDG_CONFIG_HOME", (home / ".config").string()},
                 {"XDG_CACHE_HOME", (home / ".cache").string()},
                 {"XDG_DESKTOP_DIR", (home / "Desktop").string()},
                 {"FC_BACKEND_PORT", std::to_string(port_)},
                 {"FELTCAST_SIM_SPEED", "40"},
                 {"FELTCAST_SIM_SEED", "7"},
                 {"FC_PROGRAM_FILES_DIR", programFiles().string()},
                 {"FC_PROGRAM_PIPE_PATH", (programFiles() / "overlay_video").string()},
             })
            env.push_back(name + "=" + value);
        if (const char* base = std::getenv("FC_PROGRAM_PORT_BASE"))
            env.push_back(std::string("FC_PROGRAM_PORT_BASE=") + base);
        fs::create_directories(home);
        fs::create_directories(programFiles());
        return env;
    }

    fs::path programFiles() const { return root_ / "program-files"; }

    // Every session file the run wrote (the engine's own log left out).
    std::string sessionLog() const {
        std::string text;
        std::error_code error;
        const fs::path folder = root_ / "home/.local/state/Feltcast";
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.is_regular_file() && entry.path().filename() != "backend.log") text += readFile(entry.path());
        return text;
    }

    // Runs the application until it has followed two hands, quits it with the
    // signal (to the whole process group, as a terminal's Ctrl-C does, or to
    // the application alone) and checks the story the session log tells.
    void runAndQuit(int quitSignal, bool wholeGroup);
    // Starts the application with its output in output.txt.
    void spawnApp(bool wholeGroup);

    fs::path app_;
    fs::path root_;
    std::uint16_t port_ = 0;
    std::shared_ptr<ChildProcess> app_process_;
};

void AppWithStandIn::spawnApp(bool wholeGroup) {
    platform::process::SpawnOptions options;
    options.executable = app_;
    options.workingDirectory = root_;
    options.environment = environment();
    const int output = ::open((root_ / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    options.outputFd = output;
    if (wholeGroup) options.processGroup = 0;  // a group of its own, as a terminal's job
    auto spawned = ChildProcess::spawn(options);
    ::close(output);
    ASSERT_TRUE(spawned) << spawned.error();
    app_process_ = spawned.value();
}

void AppWithStandIn::runAndQuit(int quitSignal, bool wholeGroup) {
    ASSERT_NO_FATAL_FAILURE(spawnApp(wholeGroup));
    const std::regex handEnded(R"(Game │ Hand #\d+ ended: )");
    const auto deadline = Clock::now() + kFollowDeadline;
    while (countMatches(sessionLog(), handEnded) < 2 && app_process_->isRunning() && Clock::now() < deadline)
        std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(app_process_->isRunning()) << "the application ended by itself\n" << sessionLog();
    ASSERT_GE(countMatches(sessionLog(), handEnded), 2) << "no two hands followed\n" << sessionLog();

    if (wholeGroup)
        ASSERT_EQ(::kill(-app_process_->pid(), quitSignal), 0);
    else
        ASSERT_TRUE(app_process_->signal(quitSignal));
    ASSERT_TRUE(app_process_->waitForExit(kExitDeadline)) << "the application did not quit\n" << sessionLog();
    const auto termination = app_process_->termination();
    ASSERT_TRUE(termination && termination->exited) << "ended by a signal";
    EXPECT_EQ(termination->code, 0);

    const std::string log = sessionLog();
    std::smatch pid;
    ASSERT_TRUE(std::regex_search(log, pid, std::regex(R"(Backend PID: (\d+))"))) << log;
    // In order: launch, health, the game followed, then the stop steps.
    const std::vector<std::string> steps{
        "Startup │ Starting the backend engine on port " + std::to_string(port_),
        "Backend PID: " + pid[1].str(),
        "Startup │ ✅ Backend healthy after",
        "Startup │ Backend engine healthy; connecting the game feed",
        "started: ",
        " ended: ",
        "Startup │ Quit requested",
        "Startup │ Quitting: program output stopped",
        "Startup │ Quitting: game link closed",
        "Startup │ Quitting: stopping the backend engine (PID " + pid[1].str() + ")",
        "Startup │ Backend engine stopped; no engine left running",
        "Startup │ Feltcast stopped",
    };
    std::size_t at = 0;
    for (const auto& step : steps) {
        const auto found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: \"" << step << "\"\n" << log;
        at = found + step.size();
    }
    // An engine ended by the same Ctrl-C is not taken for a crash.
    EXPECT_EQ(log.find("Auto-restart attempt"), std::string::npos) << log;
    EXPECT_EQ(log.find("Backend process exited"), std::string::npos) << log;

    // Nothing of the engine is left: its process is gone and its port closed.
    const pid_t enginePid = static_cast<pid_t>(std::stol(pid[1].str()));
    EXPECT_TRUE(::kill(enginePid, 0) != 0 && errno == ESRCH) << "engine PID " << enginePid << " still exists";
    EXPECT_FALSE(somethingListensOn(port_));
}

TEST_F(AppWithStandIn, LaunchesTheEngineFollowsHandsAndStopsAtSigtermLeavingNoEngine) {
    runAndQuit(SIGTERM, false);
}

TEST_F(AppWithStandIn, CtrlCThatAlsoReachesTheEngineStopsInOrderWithoutARelaunch) {
    runAndQuit(SIGINT, true);
}

// The raw program files the stand-in engine keeps, as it received them.
std::vector<fs::path> rawProgramFiles(const fs::path& root) {
    std::vector<fs::path> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(error) && name.rfind("program-", 0) == 0 && it->path().extension() == ".ts")
            found.push_back(it->path());
    }
    return found;
}

TEST_F(AppWithStandIn, ServesTheProgramAtStartUpToTheEngineAndClosesItAtQuit) {
    ASSERT_NO_FATAL_FAILURE(spawnApp(false));
    const auto deadline = Clock::now() + kFollowDeadline;
    const fs::path portFile = programFiles() / "feltcast-compositor-port.txt";
    const fs::path capabilityFile = programFiles() / "feltcast-compositor-program.json";
    // Both are written whole (renamed into place), the port file first.
    while (!(fs::exists(portFile) && fs::exists(capabilityFile)) && app_process_->isRunning() &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(fs::exists(portFile)) << "no port file\n" << sessionLog();
    const std::string portText = readFile(portFile);
    ASSERT_TRUE(std::regex_match(portText, std::regex(R"(\d{4,5}\n)"))) << portText;
    const auto programPort = static_cast<std::uint16_t>(std::stoi(portText));
    const char* baseText = std::getenv("FC_PROGRAM_PORT_BASE");
    const int base = baseText ? std::atoi(baseText) : 8899;
    EXPECT_GE(programPort, base);
    EXPECT_LE(programPort, base + 10);
    const std::string capabilities = readFile(capabilityFile);
    EXPECT_TRUE(std::regex_search(capabilities, std::regex(R"(^\{"width": \d+, "height": \d+, "fps": (30|60), )")))
        << capabilities;

    // The engine connects as the program's one client and keeps the bytes as
    // they came: whole transport packets, the video PID among them.
    constexpr std::uintmax_t kEnough = 188 * 400;
    std::vector<fs::path> raw;
    while (app_process_->isRunning() && Clock::now() < deadline) {
        raw = rawProgramFiles(root_);
        std::error_code error;
        if (!raw.empty() && fs::file_size(raw.front(), error) >= kEnough) break;
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_FALSE(raw.empty()) << "the engine kept no program\n" << sessionLog();
    const std::string bytes = readFile(raw.front());
    ASSERT_GE(bytes.size(), kEnough) << sessionLog();
    std::set<int> pids;
    for (std::size_t at = 0; at + 188 <= bytes.size(); at += 188) {
        ASSERT_EQ(static_cast<unsigned char>(bytes[at]), 0x47) << "sync byte of packet " << at / 188;
        pids.insert(((bytes[at + 1] & 0x1F) << 8) | static_cast<unsigned char>(bytes[at + 2]));
    }
    EXPECT_TRUE(pids.count(0x0000) && pids.count(0x1000) && pids.count(0x0100)) << "PAT, PMT and video";
    EXPECT_TRUE(somethingListensOn(programPort));

    ASSERT_TRUE(app_process_->signal(SIGTERM));
    ASSERT_TRUE(app_process_->waitForExit(kExitDeadline)) << "the application did not quit\n" << sessionLog();
    const auto termination = app_process_->termination();
    ASSERT_TRUE(termination && termination->exited) << "ended by a signal";
    EXPECT_EQ(termination->code, 0);
    const std::string log = sessionLog();
    const auto started = log.find("Startup │ Program output started: overlay on black, ");
    const auto stopped = log.find("Startup │ Quitting: program output stopped");
    const auto linkClosed = log.find("Startup │ Quitting: game link closed");
    ASSERT_NE(started, std::string::npos) << log;
    ASSERT_NE(stopped, std::string::npos) << log;
    EXPECT_LT(started, stopped);
    EXPECT_LT(stopped, linkClosed) << "the program stops before the game link";
    EXPECT_FALSE(somethingListensOn(programPort));
}

}  // namespace
