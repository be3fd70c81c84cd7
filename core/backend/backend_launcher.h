#pragma once
// The one owner of the local backend engine process: clears stale engines
// from its port, launches it, waits for its health, relaunches it when it
// exits, restarts it when it stops answering (unless a live stream still
// flows through it), and stops it at quit.
//
// The launcher's operations run one at a time on its own serial queue, which
// stands in for the main actor of the original design: start() and
// waitForHealth() block their caller (call them off the main thread) and
// relaunches from the exit handler or the liveness check queue behind them,
// so one path at a time owns a relaunch. stop() returns at once.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "core/backend/backend_ready_gate.h"
#include "core/backend/backend_status.h"
#include "core/backend/engine_launch_plan.h"
#include "core/backend/port_holders.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/dispatch_timer.h"
#include "platform/observe/published.h"

namespace platform::process {
class ChildProcess;
}

namespace core::backend {

inline constexpr const char* kBackendRestarted = "BackendRestarted";

struct BackendLinkSettings {
    std::uint16_t port = 3000;
    std::filesystem::path resourcesDir;    // empty: unknown (packaged layouts skipped)
    std::filesystem::path projectRoot;
    std::filesystem::path desktopProject;  // the home folder's Desktop/Feltcast
    std::filesystem::path logsDir;         // where backend.log goes
    EngineMatch engineMatch;
    std::function<bool()> forceStartupSignIn = [] { return false; };
    std::function<EngineEnvironmentInputs()> environmentInputs = [] { return EngineEnvironmentInputs{}; };
    std::function<bool()> isLive = [] { return false; };  // broadcast or recording live
    struct Handoff {
        bool noSendYet = true;
        std::chrono::steady_clock::time_point lastSend{};
    };
    std::function<Handoff()> handoff = [] { return Handoff{}; };
    std::function<void(const std::string& reason)> sendCrashReport = [](const std::string&) {};
    std::function<void()> showStallToast = [] {};
    std::function<void()> dismissStallToast = [] {};
    BackendReadyGate* gate = nullptr;  // null: the shared gate

    // Times of the health wait, the liveness heartbeat and the stop.
    std::chrono::milliseconds healthDeadline{150'000};
    std::chrono::milliseconds probeInterval{250};
    std::chrono::milliseconds healthRetryInterval{100};
    std::chrono::milliseconds exitResumePause{1000};
    std::chrono::milliseconds livenessInterval{60'000};
    std::chrono::milliseconds forcedRestartPause{2000};
    std::chrono::milliseconds handoffWindow{5000};
    std::chrono::milliseconds stopGrace{1000};
    std::chrono::milliseconds releaseStep{50};
    int releaseSteps = 20;
    int maxRestarts = 3;
    int livenessFailuresBeforeAction = 3;

    // The application's own settings: the port from FC_BACKEND_PORT (3000
    // when unset or not a port), the application's paths and its neighbours.
    static BackendLinkSettings standard();
};

// The engine's port: FC_BACKEND_PORT when it names a port, else 3000.
std::uint16_t backendPortSetting();

class BackendLauncher : public std::enable_shared_from_this<BackendLauncher> {
public:
    static std::shared_ptr<BackendLauncher> create(BackendLinkSettings settings);
    ~BackendLauncher();

    platform::observe::Published<BackendStatus> backendStatus{BackendStatus::stopped()};
    std::string serverURL() const;

    bool start();
    bool waitForHealth();
    // Quitting has begun: from now on nothing is launched or relaunched, so an
    // engine that ends first (a terminal's Ctrl-C reaches its whole process
    // group) is not started again; stop() still ends the engine. Any thread.
    void beginQuit();
    void stop();
    // Blocks until the background part of stop() (the firm end of the engine
    // and the stale clearing) has finished. Quitting calls it before exit.
    void waitUntilStopped();

    // For callers and tests: the engine process's id, 0 when none.
    pid_t enginePid() const;
    bool isPortTaken() const;  // the port probe
    std::int64_t restartCount() const;
    std::int64_t livenessFailCount() const;

    // One liveness check now, as a timer tick would run it.
    void checkLivenessNow();

private:
    explicit BackendLauncher(BackendLinkSettings settings);
    BackendReadyGate& gate() const;

    bool launchBackend();
    bool launchProcess(const EngineCommand& command);
    bool waitForHealthOnQueue();
    bool healthRequestSucceeds() const;
    void handleUnexpectedExit(const std::shared_ptr<platform::process::ChildProcess>& process);
    void startLivenessHeartbeat();
    void stopLivenessHeartbeat();
    void checkLiveness();
    // Sleeps unless stop() wakes it; true when the sleep was not cut by stop.
    bool pause(std::chrono::milliseconds duration);
    void setStatus(BackendStatus status);

    BackendLinkSettings settings_;
    platform::dispatch::DispatchQueue queue_;
    std::atomic<bool> isShuttingDown_{false};
    std::unique_ptr<platform::dispatch::DispatchTimer> livenessTimer_;

    mutable std::mutex mutex_;  // guards the fields below
    std::condition_variable wake_;
    std::shared_ptr<platform::process::ChildProcess> serverProcess_;
    // Engines a forced restart terminated: it relaunches for them itself,
    // so their exit handler must not.
    std::set<pid_t> restartOwnedPids_;
    std::int64_t livenessFailCount_ = 0;
    bool stallHoldAnnounced_ = false;
    bool stallStacksAsked_ = false;
    std::int64_t restartCount_ = 0;
    std::int64_t startupRestartCount_ = 0;
    bool hasBeenHealthyOnce_ = false;
    std::thread stopTask_;
};

}  // namespace core::backend
