#pragma once
// Child processes started without a shell and watched through a pidfd.
//
// Every child is forked by one long-lived supervisor thread: PR_SET_PDEATHSIG
// fires when the *thread* that forked the child ends, so forking from a
// short-lived worker would kill children early. The same thread reaps each
// child when its pidfd becomes readable and runs the termination handler;
// there is no waitpid(-1) anywhere.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::process {

struct SpawnOptions {
    std::filesystem::path executable;
    std::vector<std::string> arguments;  // without argv[0]; argv[0] is the executable path
    std::filesystem::path workingDirectory;
    std::vector<std::string> environment;  // "NAME=value" entries, the child's whole environment
    // Standard output and standard error go to this descriptor; otherwise
    // they are inherited.
    std::optional<int> outputFd;
    // Standard input reads from this descriptor (e.g. a pipe the caller
    // feeds); otherwise it is /dev/null.
    std::optional<int> inputFd;
    // Put the child into this process group (a failure is ignored).
    std::optional<pid_t> processGroup;
    // Signal sent to the child when the supervisor thread (that is, this
    // process) ends. Ignored for detached children.
    int parentDeathSignal = 15;  // SIGTERM
    // A detached child outlives this process: it runs in a session of its
    // own, is reparented to init at once, is not watched, and may wait
    // before it executes (a relaunch of the application itself).
    bool detached = false;
    std::chrono::milliseconds startDelay{0};
    // Detached only: after the start delay, execute only once this process
    // has ended; when it still runs after `exitWaitLimit`, give up without
    // executing (two copies of the application must never run side by side).
    std::optional<pid_t> startAfterExitOf;
    std::chrono::milliseconds exitWaitLimit{60'000};
};

// How a watched child ended.
struct Termination {
    bool exited = false;  // true: exit code; false: killed by `signal`
    int code = 0;         // exit code, or the signal number
    // The number the original platform reports as the termination status:
    // the exit code, or the signal number for a child ended by a signal.
    int status() const { return code; }
};

class ChildProcess {
public:
    using TerminationHandler = std::function<void(const ChildProcess&)>;

    // Forks and executes. The error is the system's description of why the
    // program could not be started (exec failures included).
    static Result<std::shared_ptr<ChildProcess>, std::string> spawn(const SpawnOptions& options);
    // Starts a detached child; nothing is kept about it. A program that is
    // not an executable file is reported here; a later exec failure is not.
    static Result<void, std::string> spawnDetached(const SpawnOptions& options);

    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const;
    bool isRunning() const;
    std::optional<Termination> termination() const;

    // Signals the child through its pidfd (never a reused pid). False when the
    // child has already been reaped or the signal could not be sent.
    bool signal(int signalNumber) const;

    // Runs on the supervisor thread once the child has ended; at once (on the
    // calling thread) when it already has. Replaces an earlier handler.
    void setTerminationHandler(TerminationHandler handler);

    // Blocks until the child has ended or the timeout passed; true when ended.
    bool waitForExit(std::chrono::milliseconds timeout) const;

    struct State;

private:
    explicit ChildProcess(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// The process's own environment as "NAME=value" entries.
std::vector<std::string> currentEnvironment();
// Sets (or replaces) one entry of an environment list.
void setEnvironmentEntry(std::vector<std::string>& environment, const std::string& name, const std::string& value);
std::optional<std::string> environmentEntry(const std::vector<std::string>& environment, const std::string& name);

}  // namespace platform::process
