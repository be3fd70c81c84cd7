#include "platform/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <linux/close_range.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

extern char** environ;

namespace platform::process {

struct ChildProcess::State {
    mutable std::mutex mutex;  // guards termination, handler, pidfd
    std::condition_variable ended;
    pid_t pid = -1;
    int pidfd = -1;
    std::optional<Termination> termination;
    TerminationHandler handler;
    std::weak_ptr<ChildProcess> owner;  // what the handler is called with
};

namespace {

int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSendSignal(int pidfd, int sig) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0)); }

// Everything the child needs, prepared before the fork: after it only
// async-signal-safe system calls run.
struct ExecPlan {
    std::string path;
    std::string workingDirectory;
    std::vector<std::string> argStorage;
    std::vector<std::string> envStorage;
    std::vector<char*> argv;
    std::vector<char*> envp;

    explicit ExecPlan(const SpawnOptions& options)
        : path(options.executable.string()), workingDirectory(options.workingDirectory.string()),
          envStorage(options.environment) {
        argStorage.push_back(path);
        argStorage.insert(argStorage.end(), options.arguments.begin(), options.arguments.end());
        for (auto& arg : argStorage) argv.push_back(arg.data());
        argv.push_back(nullptr);
        for (auto& entry : envStorage) envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
};

// Runs in the forked child. Never returns.
[[noreturn]] void execChild(const ExecPlan& plan, const SpawnOptions& options, pid_t parent, int errorPipe) {
    // Default dispositions and an empty mask: an ignored SIGPIPE or a blocked
    // SIGTERM of ours must not leak into the engine.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &defaultAction, nullptr);
    sigset_t empty;
    ::sigemptyset(&empty);
    ::sigprocmask(SIG_SETMASK, &empty, nullptr);

    if (options.detached) {
        ::setsid();
    } else {
        ::prctl(PR_SET_PDEATHSIG, options.parentDeathSignal);
        if (::getppid() != parent) ::_exit(127);  // the parent died before prctl took hold
        if (options.processGroup) ::setpgid(0, *options.processGroup);
    }
    if (!plan.workingDirectory.empty() && ::chdir(plan.workingDirectory.c_str()) != 0) {
        int error = errno;
        if (errorPipe >= 0) (void)!::write(errorPipe, &error, sizeof error);
        ::_exit(127);
    }
    if (options.inputFd) {
        ::dup2(*options.inputFd, 0);
    } else {
        int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull >= 0) ::dup2(devNull, 0);
    }
    if (options.outputFd) {
        ::dup2(*options.outputFd, 1);
        ::dup2(*options.outputFd, 2);
    }
    // Nothing of ours beyond the standard three reaches the program. A
    // detached child may wait a long while before it executes: it closes our
    // descriptors at once so that it holds none of our sockets or files
    // meanwhile; a watched child keeps its error pipe until exec.
    ::syscall(SYS_close_range, 3U, ~0U, options.detached ? 0U : CLOSE_RANGE_CLOEXEC);
    if (options.startDelay.count() > 0) {
        timespec delay{static_cast<time_t>(options.startDelay.count() / 1000),
                       static_cast<long>((options.startDelay.count() % 1000) * 1000000)};
        while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
        }
    }
    if (options.detached && options.startAfterExitOf) {
        const int awaited = pidfdOpen(*options.startAfterExitOf);  // ESRCH: already gone
        if (awaited >= 0) {
            pollfd ended{awaited, POLLIN, 0};
            int ready;
            do {
                ready = ::poll(&ended, 1, static_cast<int>(options.exitWaitLimit.count()));
            } while (ready < 0 && errno == EINTR);
            if (ready == 0) ::_exit(0);  // it still runs: never start a second copy beside it
        }
    }
    ::execve(plan.path.c_str(), plan.argv.data(), plan.envp.data());
    int error = errno;
    if (errorPipe >= 0) (void)!::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

// The one thread that forks children and reaps them.
class Supervisor {
public:
    static Supervisor& shared() {
        static Supervisor* instance = new Supervisor();  // lives as long as the process
        return *instance;
    }

    // Runs the work on the supervisor thread and waits for it.
    template <class F>
    auto run(F work) -> decltype(work()) {
        using R = decltype(work());
        std::packaged_task<R()> task(std::move(work));
        auto future = task.get_future();
        {
            std::lock_guard lock(mutex_);
            tasks_.emplace_back([&task] { task(); });
        }
        std::uint64_t one = 1;
        (void)!::write(wakeFd_, &one, sizeof one);
        return future.get();
    }

    // Called on the supervisor thread only.
    void watch(const std::shared_ptr<ChildProcess::State>& state) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = state->pidfd;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, state->pidfd, &event);
        watched_[state->pidfd] = state;
    }

private:
    Supervisor() {
        epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = wakeFd_;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &event);
        thread_ = std::thread([this] { loop(); });
        thread_.detach();  // the process-wide supervisor ends with the process
    }

    void loop() {
        ::pthread_setname_np(::pthread_self(), "fc-children");
        epoll_event events[16];
        for (;;) {
            int count = ::epoll_wait(epollFd_, events, 16, -1);
            if (count < 0) continue;
            for (int i = 0; i < count; ++i) {
                if (events[i].data.fd == wakeFd_) {
                    std::uint64_t value;
                    (void)!::read(wakeFd_, &value, sizeof value);
                    runTasks();
                } else {
                    reap(events[i].data.fd);
                }
            }
        }
    }

    void runTasks() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) task();
    }

    void reap(int pidfd) {
        auto found = watched_.find(pidfd);
        if (found == watched_.end()) return;
        auto state = found->second;
        siginfo_t info{};
        if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) != 0) {
            if (errno == EINTR) return;
        } else if (info.si_pid == 0) {
            return;  // not ended yet
        }
        ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, pidfd, nullptr);
        watched_.erase(found);
        Termination termination;
        termination.exited = info.si_code == CLD_EXITED;
        termination.code = info.si_status;
        ChildProcess::TerminationHandler handler;
        std::shared_ptr<ChildProcess> owner;
        {
            std::lock_guard lock(state->mutex);
            state->termination = termination;
            ::close(state->pidfd);
            state->pidfd = -1;
            handler = state->handler;
            owner = state->owner.lock();
        }
        state->ended.notify_all();
        if (handler && owner) handler(*owner);
    }

    std::mutex mutex_;  // guards tasks_
    std::deque<std::function<void()>> tasks_;
    std::map<int, std::shared_ptr<ChildProcess::State>> watched_;  // supervisor thread only
    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::thread thread_;
};

std::string describeErrno(int error) { return std::strerror(error); }

}  // namespace

ChildProcess::ChildProcess(std::shared_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::~ChildProcess() = default;

Result<std::shared_ptr<ChildProcess>, std::string> ChildProcess::spawn(const SpawnOptions& options) {
    if (options.detached) return Err(std::string("a detached child is started with spawnDetached"));
    ExecPlan plan(options);
    const pid_t parent = ::getpid();
    using Outcome = Result<std::shared_ptr<ChildProcess>, std::string>;
    return Supervisor::shared().run([&]() -> Outcome {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return Err(describeErrno(errno));
        pid_t pid = ::fork();
        if (pid < 0) {
            int error = errno;
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            return Err(describeErrno(error));
        }
        if (pid == 0) execChild(plan, options, parent, pipeFds[1]);
        ::close(pipeFds[1]);
        int childError = 0;
        ssize_t got;
        do {
            got = ::read(pipeFds[0], &childError, sizeof childError);
        } while (got < 0 && errno == EINTR);
        ::close(pipeFds[0]);
        int pidfd = pidfdOpen(pid);
        if (got == static_cast<ssize_t>(sizeof childError)) {
            // The program never ran: reap the child here.
            int status;
            ::waitpid(pid, &status, 0);
            if (pidfd >= 0) ::close(pidfd);
            return Err(describeErrno(childError));
        }
        if (pidfd < 0) {
            int error = errno;
            ::kill(pid, SIGKILL);
            int status;
            ::waitpid(pid, &status, 0);
            return Err("cannot watch the child: " + describeErrno(error));
        }
        auto state = std::make_shared<State>();
        state->pid = pid;
        state->pidfd = pidfd;
        auto child = std::shared_ptr<ChildProcess>(new ChildProcess(state));
        state->owner = child;
        Supervisor::shared().watch(state);
        return child;
    });
}

Result<void, std::string> ChildProcess::spawnDetached(const SpawnOptions& options) {
    // The grandchild has no one to tell of an exec failure: check beforehand.
    struct stat info {};
    if (::stat(options.executable.c_str(), &info) != 0) return Err(describeErrno(errno));
    if (!S_ISREG(info.st_mode) || ::access(options.executable.c_str(), X_OK) != 0)
        return Err(describeErrno(EACCES));
    SpawnOptions detached = options;
    detached.detached = true;
    ExecPlan plan(detached);
    const pid_t parent = ::getpid();
    return Supervisor::shared().run([&]() -> Result<void, std::string> {
        // Fork twice so the program is reparented to init at once and never
        // becomes our zombie.
        pid_t middle = ::fork();
        if (middle < 0) return Err(describeErrno(errno));
        if (middle == 0) {
            pid_t grandchild = ::fork();
            if (grandchild == 0) execChild(plan, detached, parent, -1);
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        int status = 0;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Err(std::string("fork failed"));
        return {};
    });
}

pid_t ChildProcess::pid() const { return state_->pid; }

bool ChildProcess::isRunning() const {
    std::lock_guard lock(state_->mutex);
    return !state_->termination.has_value();
}

std::optional<Termination> ChildProcess::termination() const {
    std::lock_guard lock(state_->mutex);
    return state_->termination;
}

bool ChildProcess::signal(int signalNumber) const {
    std::lock_guard lock(state_->mutex);
    if (state_->termination || state_->pidfd < 0) return false;
    return pidfdSendSignal(state_->pidfd, signalNumber) == 0;
}

void ChildProcess::setTerminationHandler(TerminationHandler handler) {
    std::unique_lock lock(state_->mutex);
    if (state_->termination) {
        lock.unlock();
        if (handler) handler(*this);
        return;
    }
    state_->handler = std::move(handler);
}

bool ChildProcess::waitForExit(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->ended.wait_for(lock, timeout, [&] { return state_->termination.has_value(); });
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

void setEnvironmentEntry(std::vector<std::string>& environment, const std::string& name, const std::string& value) {
    const std::string prefix = name + "=";
    for (auto& entry : environment) {
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            entry = prefix + value;
            return;
        }
    }
    environment.push_back(prefix + value);
}

std::optional<std::string> environmentEntry(const std::vector<std::string>& environment, const std::string& name) {
    const std::string prefix = name + "=";
    for (const auto& entry : environment)
        if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
    return std::nullopt;
}

}  // namespace platform::process
