#include "core/backend/backend_launcher.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/services/core_services_perf_metrics.h"
#include "core/services/log.h"
#include "platform/http/http_client.h"
#include "platform/observe/notification_center.h"
#include "platform/process/child_process.h"

namespace core::backend {
namespace fs = std::filesystem;
using platform::process::ChildProcess;
using Clock = std::chrono::steady_clock;

namespace {

void logStartup(const std::string& line, Log::Level level = Log::Level::default_) { Log::write(Log::startup, line, level); }

std::string oneDecimal(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

bool probePort(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return taken;
}

// After the polite SIGTERM: waits out the grace, then kills and waits for
// the end.
void endProcess(const std::shared_ptr<ChildProcess>& process, std::chrono::milliseconds grace) {
    if (!process->waitForExit(grace) && process->signal(SIGKILL)) {
        logStartup("🧹 Force-killed backend (SIGKILL)");
        process->waitForExit(std::chrono::milliseconds(2000));
    }
}

}  // namespace

std::shared_ptr<BackendLauncher> BackendLauncher::create(BackendLinkSettings settings) {
    auto launcher = std::shared_ptr<BackendLauncher>(new BackendLauncher(std::move(settings)));
    std::weak_ptr<BackendLauncher> weak = launcher;
    launcher->livenessTimer_ = std::make_unique<platform::dispatch::DispatchTimer>(launcher->queue_, [weak] {
        auto self = weak.lock();
        if (self && !self->isShuttingDown_) self->checkLiveness();
    });
    return launcher;
}

BackendLauncher::BackendLauncher(BackendLinkSettings settings)
    : settings_(std::move(settings)),
      queue_("com.feltcast.backend.launcher", platform::dispatch::QoS::userInitiated) {}

BackendLauncher::~BackendLauncher() {
    isShuttingDown_ = true;
    if (livenessTimer_) livenessTimer_->cancel();
    if (stopTask_.joinable()) stopTask_.join();
}

BackendReadyGate& BackendLauncher::gate() const { return settings_.gate ? *settings_.gate : BackendReadyGate::shared(); }

std::string BackendLauncher::serverURL() const { return "http://localhost:" + std::to_string(settings_.port); }

pid_t BackendLauncher::enginePid() const {
    std::lock_guard guard(mutex_);
    return serverProcess_ ? serverProcess_->pid() : 0;
}

bool BackendLauncher::isPortTaken() const { return probePort(settings_.port); }

std::int64_t BackendLauncher::restartCount() const {
    std::lock_guard guard(mutex_);
    return restartCount_;
}

std::int64_t BackendLauncher::livenessFailCount() const {
    std::lock_guard guard(mutex_);
    return livenessFailCount_;
}

void BackendLauncher::setStatus(BackendStatus status) { backendStatus.set(std::move(status)); }

bool BackendLauncher::pause(std::chrono::milliseconds duration) {
    std::unique_lock guard(mutex_);
    wake_.wait_for(guard, duration, [&] { return isShuttingDown_.load(); });
    return !isShuttingDown_;
}

// ---- launch ---------------------------------------------------------------

bool BackendLauncher::launchBackend() {
    auto command = chooseEngineCommand(settings_.resourcesDir, settings_.projectRoot, settings_.desktopProject,
                                       isExecutableFile, [](const std::string& name) {
                                           return findExecutableOnPath(name, std::getenv("PATH"));
                                       });
    if (!command) {
        setStatus(BackendStatus::failed("Backend engine not found. Please reinstall the app."));
        return false;
    }
    logStartup(command->logLine);
    return launchProcess(*command);
}

bool BackendLauncher::launchProcess(const EngineCommand& command) {
    const fs::path workingDirectory = settings_.projectRoot;
    auto environment = buildEngineEnvironment(platform::process::currentEnvironment(), workingDirectory,
                                              settings_.resourcesDir, settings_.environmentInputs(), isExecutableFile);
    for (const auto& [level, line] : environment.logLines) logStartup(line, level);
    if (settings_.port != 3000)  // the stand-in engine reads its port from here
        platform::process::setEnvironmentEntry(environment.entries, "FELTCAST_SIM_PORT", std::to_string(settings_.port));

    std::error_code ignored;
    fs::create_directories(settings_.logsDir, ignored);
    const fs::path logFile = settings_.logsDir / "backend.log";
    int logFd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);

    platform::process::SpawnOptions options;
    options.executable = command.executable;
    options.arguments = command.arguments;
    options.workingDirectory = workingDirectory;
    options.environment = std::move(environment.entries);
    if (logFd >= 0) options.outputFd = logFd;
    options.processGroup = ::getpid();
    auto spawned = ChildProcess::spawn(options);
    if (logFd >= 0) ::close(logFd);
    if (!spawned) {
        logStartup("❌ Failed to launch backend: " + spawned.error(), Log::Level::error);
        setStatus(BackendStatus::failed(spawned.error()));
        return false;
    }
    bool owned;
    {
        std::lock_guard guard(mutex_);
        // stop() sets the flag before it takes the engine under this lock: an
        // engine launched after that would have no owner left to end it.
        owned = !isShuttingDown_;
        if (owned) serverProcess_ = spawned.value();
    }
    if (!owned) {
        logStartup("🧹 Stopping: ending the engine launched during the stop (PID " +
                   std::to_string(spawned.value()->pid()) + ")");
        spawned.value()->signal(SIGTERM);
        endProcess(spawned.value(), settings_.stopGrace);
        return false;
    }
    logStartup("   Backend PID: " + std::to_string(spawned.value()->pid()));
    return true;
}

// ---- start ----------------------------------------------------------------

bool BackendLauncher::start() {
    return queue_.syncResult([this] {
        if (isShuttingDown_) return false;
        if (settings_.forceStartupSignIn()) {
            logStartup("🧪 Cosmetic startup-signin test — skipping backend launch");
            return false;
        }
        setStatus(BackendStatus::starting());
        {
            std::lock_guard guard(mutex_);
            restartCount_ = 0;
            startupRestartCount_ = 0;
        }
        PortHolders holders(platform::process::ProcTable(), ::getuid(), settings_.engineMatch);
        const std::string port = std::to_string(settings_.port);
        if (auto holder = holders.findPortHolder(settings_.port, ::getpid())) {
            setStatus(BackendStatus::portConflict(holder->pid, holder->processName));
            logStartup("⚠️ Port " + port + " occupied by " + holder->processName + " (PID " + std::to_string(holder->pid) + ")");
        }
        if (!settings_.forceStartupSignIn()) holders.killStaleBackends(settings_.port, ::getpid());

        int sleeps = 0;
        while (probePort(settings_.port) && sleeps < settings_.releaseSteps) {
            pause(settings_.releaseStep);
            ++sleeps;
        }
        if (sleeps > 0)
            logStartup("⏳ Port " + port + " released after " +
                       std::to_string(settings_.releaseStep.count() * sleeps) + " ms");
        if (isShuttingDown_) return false;
        return launchBackend();
    });
}

// ---- health ---------------------------------------------------------------

bool BackendLauncher::healthRequestSucceeds() const {
    platform::http::Request request;
    request.url = "http://127.0.0.1:" + std::to_string(settings_.port) + "/health";
    request.idleTimeout = std::chrono::milliseconds(3000);
    request.totalTimeout = std::chrono::milliseconds(5000);
    request.maxBodyBytes = 64 * 1024;
    auto response = platform::http::perform(request);
    if (!response || response->status != 200) return false;
    // A listener of another user is not our engine, whatever it answers.
    PortHolders holders(platform::process::ProcTable(), ::getuid(), settings_.engineMatch);
    if (!holders.listenerIsOurs(settings_.port)) {
        logStartup("⚠️ Port " + std::to_string(settings_.port) +
                       " answers, but its listener belongs to another user — not trusted as our engine",
                   Log::Level::warning);
        return false;
    }
    return true;
}

bool BackendLauncher::waitForHealth() {
    return queue_.syncResult([this] { return waitForHealthOnQueue(); });
}

bool BackendLauncher::waitForHealthOnQueue() {
    const auto t0 = Clock::now();
    const auto deadline = t0 + settings_.healthDeadline;
    auto timeOut = [&] {
        setStatus(BackendStatus::failed("Backend is taking too long to start. Try restarting the app."));
        return false;
    };
    auto processExited = [&]() -> std::shared_ptr<ChildProcess> {
        std::lock_guard guard(mutex_);
        return serverProcess_ && !serverProcess_->isRunning() ? serverProcess_ : nullptr;
    };
    // The engine exited inside the wait: relaunch, at most maxRestarts times
    // since the last start. False when the wait must end.
    auto relaunchAfterExit = [&](const std::shared_ptr<ChildProcess>& exited) {
        auto termination = exited->termination();
        logStartup(std::string("❌ ") + "Server process exited with code " +
                       std::to_string(termination ? termination->status() : 0),
                   Log::Level::error);
        std::int64_t attempt;
        {
            std::lock_guard guard(mutex_);
            if (startupRestartCount_ >= settings_.maxRestarts) attempt = -1;
            else attempt = ++startupRestartCount_;
        }
        if (attempt < 0) {
            setStatus(BackendStatus::failed("Backend failed to start after " + std::to_string(settings_.maxRestarts) +
                                            " attempts. Try restarting the app."));
            return false;
        }
        logStartup("🔄 Auto-restart attempt " + std::to_string(attempt) + "/" + std::to_string(settings_.maxRestarts));
        launchBackend();
        return true;
    };

    bool portOpen = false;
    for (;;) {
        if (Clock::now() >= deadline) return timeOut();
        if (isShuttingDown_) return false;
        if (!portOpen) {
            if (auto exited = processExited()) {
                if (!relaunchAfterExit(exited)) return false;
                pause(settings_.exitResumePause);
                if (isShuttingDown_) return false;
            }
            if (probePort(settings_.port)) portOpen = true;
            else pause(settings_.probeInterval);
            continue;
        }
        if (healthRequestSucceeds()) break;
        if (auto exited = processExited()) {
            if (!relaunchAfterExit(exited)) return false;
        }
        pause(settings_.healthRetryInterval);
    }

    setStatus(BackendStatus::running());
    logStartup("✅ Backend healthy after " +
               oneDecimal(std::chrono::duration<double>(Clock::now() - t0).count()) + "s");
    std::shared_ptr<ChildProcess> process;
    bool wasHealthy;
    {
        std::lock_guard guard(mutex_);
        restartCount_ = 0;
        process = serverProcess_;
        wasHealthy = hasBeenHealthyOnce_;
        hasBeenHealthyOnce_ = true;
    }
    if (process) {
        std::weak_ptr<BackendLauncher> weak = weak_from_this();
        std::weak_ptr<ChildProcess> weakProcess = process;
        process->setTerminationHandler([weak, weakProcess](const ChildProcess&) {
            auto self = weak.lock();
            auto exited = weakProcess.lock();
            if (!self || !exited) return;
            self->queue_.async([weak, exited] {
                if (auto launcher = weak.lock()) launcher->handleUnexpectedExit(exited);
            });
        });
    }
    startLivenessHeartbeat();
    gate().markReady();
    if (wasHealthy) {
        logStartup("♻️ Backend restarted — notifying edge-pushed state owners");
        platform::observe::NotificationCenter::defaultCenter().post(kBackendRestarted);
    }
    return true;
}

void BackendLauncher::handleUnexpectedExit(const std::shared_ptr<ChildProcess>& process) {
    if (isShuttingDown_) return;
    std::int64_t attempt;
    {
        std::lock_guard guard(mutex_);
        // One owner per relaunch: an engine that a forced restart ended, or one
        // already replaced, is not relaunched again from here.
        if (restartOwnedPids_.erase(process->pid()) || serverProcess_ != process) return;
        attempt = restartCount_ < settings_.maxRestarts ? ++restartCount_ : -1;
    }
    auto termination = process->termination();
    const std::string code = std::to_string(termination ? termination->status() : 0);
    logStartup("⚠️ Backend process exited with code " + code, Log::Level::warning);
    PerfMetrics::increment("backend.restart");
    settings_.sendCrashReport("backend_exited_code_" + code);
    gate().reset();
    stopLivenessHeartbeat();
    if (attempt < 0) {
        setStatus(BackendStatus::failed("Backend keeps crashing. Try restarting the app or contact support."));
        return;
    }
    logStartup("🔄 Auto-restart attempt " + std::to_string(attempt) + "/" + std::to_string(settings_.maxRestarts));
    setStatus(BackendStatus::starting());
    if (!launchBackend()) return;
    if (!waitForHealthOnQueue() && !isShuttingDown_)
        setStatus(BackendStatus::failed("Backend stopped unexpectedly. Try restarting the app."));
}

// ---- liveness -------------------------------------------------------------

void BackendLauncher::startLivenessHeartbeat() {
    stopLivenessHeartbeat();
    livenessTimer_->schedule(settings_.livenessInterval, settings_.livenessInterval);
    logStartup("💓 Backend liveness heartbeat started (every " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(settings_.livenessInterval).count()) + "s)");
}

void BackendLauncher::stopLivenessHeartbeat() {
    livenessTimer_->cancel();
    std::lock_guard guard(mutex_);
    livenessFailCount_ = 0;
}

void BackendLauncher::checkLivenessNow() {
    queue_.sync([this] { checkLiveness(); });
}

void BackendLauncher::checkLiveness() {
    if (isShuttingDown_ || backendStatus.get().kind != BackendStatus::Kind::running) return;
    const int threshold = settings_.livenessFailuresBeforeAction;
    if (healthRequestSucceeds()) {
        bool wasHeld;
        {
            std::lock_guard guard(mutex_);
            livenessFailCount_ = 0;
            wasHeld = stallHoldAnnounced_;
            stallHoldAnnounced_ = false;
            stallStacksAsked_ = false;
        }
        if (wasHeld) {
            logStartup("🟢 Backend answering again after a stall; it was kept running for the stream");
            settings_.dismissStallToast();
        }
        PerfMetrics::heartbeat("backend.health");
        return;
    }
    PerfMetrics::increment("backend.health_fail");
    std::int64_t count;
    std::shared_ptr<ChildProcess> process;
    bool askStacks = false;
    {
        std::lock_guard guard(mutex_);
        count = ++livenessFailCount_;
        process = serverProcess_;
        if (count >= threshold && !stallStacksAsked_ && process && process->isRunning()) {
            stallStacksAsked_ = true;
            askStacks = true;
        }
    }
    logStartup("⚠️ Backend liveness check failed (" + std::to_string(count) + "/" + std::to_string(threshold) + ")",
               Log::Level::warning);
    if (count < threshold) return;
    if (askStacks) {
        process->signal(SIGUSR1);
        logStartup("🧵 Asked the engine for its thread stacks (backend.log)", Log::Level::warning);
    }
    const bool live = settings_.isLive();
    const auto handoff = settings_.handoff();
    const double age = std::chrono::duration<double>(Clock::now() - handoff.lastSend).count();
    const double window = std::chrono::duration<double>(settings_.handoffWindow).count();
    if (live && !handoff.noSendYet && age <= window) {
        bool announce;
        {
            std::lock_guard guard(mutex_);
            livenessFailCount_ = threshold - 1;
            announce = !stallHoldAnnounced_;
            stallHoldAnnounced_ = true;
        }
        if (announce) {
            logStartup("🟠 Backend not answering, but the stream is still flowing through it (last hand-off " +
                           oneDecimal(age) + " s ago) — NOT restarting it while live",
                       Log::Level::warning);
            settings_.sendCrashReport("backend_unresponsive_live");
            settings_.showStallToast();
        }
        return;
    }
    std::string line = "🔴 Backend appears deadlocked after " + std::to_string(threshold) +
                       " consecutive failures — force restarting";
    if (live)
        line += " (live, but nothing has reached the stream for " +
                (handoff.noSendYet ? std::string("the whole session") : std::to_string(std::lround(age)) + " s") + ")";
    logStartup(line, Log::Level::warning);
    stopLivenessHeartbeat();
    gate().reset();
    if (process && process->isRunning()) {
        {
            std::lock_guard guard(mutex_);
            restartOwnedPids_.insert(process->pid());
        }
        process->signal(SIGTERM);
    }
    pause(settings_.forcedRestartPause);
    // The terminated engine's exit handler leaves the relaunch to this path
    // (it queues behind it and finds the pid owned here), so exactly one
    // engine follows.
    if (isShuttingDown_) return;
    // An engine that ignored SIGTERM must not live on beside its successor.
    if (process && process->isRunning()) {
        process->signal(SIGKILL);
        process->waitForExit(std::chrono::milliseconds(2000));
    }
    setStatus(BackendStatus::starting());
    if (!launchBackend()) return;
    if (!waitForHealthOnQueue() && !isShuttingDown_)
        setStatus(BackendStatus::failed("Backend stopped responding. Try restarting the app."));
}

// ---- stop -----------------------------------------------------------------

void BackendLauncher::beginQuit() {
    {
        std::lock_guard guard(mutex_);
        isShuttingDown_ = true;
    }
    wake_.notify_all();
}

void BackendLauncher::stop() {
    isShuttingDown_ = true;
    wake_.notify_all();
    if (livenessTimer_) livenessTimer_->cancel();
    std::shared_ptr<ChildProcess> process;
    {
        std::lock_guard guard(mutex_);
        livenessFailCount_ = 0;
        process = std::move(serverProcess_);
        serverProcess_.reset();
    }
    setStatus(BackendStatus::stopped());
    gate().reset();
    if (process && process->isRunning() && process->signal(SIGTERM))
        logStartup("🧹 Sent SIGTERM to backend (PID " + std::to_string(process->pid()) + ")");
    if (stopTask_.joinable()) stopTask_.join();  // a second stop runs after the first
    stopTask_ = std::thread([process, settings = settings_] {
        if (process) endProcess(process, settings.stopGrace);
        if (!settings.forceStartupSignIn()) {
            PortHolders(platform::process::ProcTable(), ::getuid(), settings.engineMatch)
                .killStaleBackends(settings.port, ::getpid());
        }
    });
}

void BackendLauncher::waitUntilStopped() {
    if (stopTask_.joinable()) stopTask_.join();
}

}  // namespace core::backend
