#include "tools/backend-sim/program_recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/process/child_process.h"

namespace backend_sim {
namespace {

using namespace std::chrono_literals;

constexpr auto kFinishGrace = 10s;     // to write the rest of the file after the end of input
constexpr auto kInterruptGrace = 5s;   // after SIGINT, before SIGKILL
constexpr int kPipeBytes = 1 << 20;

bool executable(const std::filesystem::path& path) {
    std::error_code ec;
    return path.is_absolute() && std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> findFfmpeg(const std::string& ffmpegBin) {
    if (!ffmpegBin.empty() && executable(ffmpegBin)) return std::filesystem::path(ffmpegBin);
    const char* path = std::getenv("PATH");
    std::stringstream folders(path && *path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        const auto candidate = std::filesystem::path(folder) / "ffmpeg";
        if (executable(candidate)) return candidate;
    }
    return std::nullopt;
}

platform::Result<std::unique_ptr<ProgramRecorder>, std::string> ProgramRecorder::start(
    const std::filesystem::path& ffmpeg, const std::filesystem::path& recording, const std::filesystem::path& logFile) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return platform::Err(std::string("pipe: ") + std::strerror(errno));
    (void)::fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);  // more slack for a busy ffmpeg; a refusal is harmless
    // Only our end waits without blocking; ffmpeg reads a plain blocking pipe.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (log < 0) {
        const std::string error = std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return platform::Err(logFile.string() + ": " + error);
    }
    platform::process::SpawnOptions options;
    options.executable = ffmpeg;
    // -n: never overwrite a file; -nostdin: standard input is the program,
    // not a console.
    options.arguments = {"-hide_banner", "-nostdin", "-n",   "-loglevel", "warning", "-f",
                         "mpegts",       "-i",       "pipe:0", "-map",    "0",       "-c",
                         "copy",         "-f",       "matroska", recording.string()};
    options.environment = platform::process::currentEnvironment();
    options.inputFd = fds[0];
    options.outputFd = log;
    options.parentDeathSignal = SIGINT;  // finishes its file if we die
    // A group of its own: a Ctrl-C at the terminal reaches us, and ffmpeg gets
    // exactly one interrupt, ours; a second one makes it quit unfinished.
    options.processGroup = 0;
    auto child = platform::process::ChildProcess::spawn(options);
    ::close(fds[0]);
    ::close(log);
    if (!child) {
        ::close(fds[1]);
        return platform::Err(child.error());
    }
    return std::unique_ptr<ProgramRecorder>(new ProgramRecorder(std::move(*child), fds[1]));
}

ProgramRecorder::ProgramRecorder(std::shared_ptr<platform::process::ChildProcess> child, int input)
    : child_(std::move(child)), input_(input) {}

ProgramRecorder::~ProgramRecorder() {
    if (child_->isRunning()) finish(true);
    closeInput();
}

pid_t ProgramRecorder::pid() const { return child_->pid(); }

void ProgramRecorder::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

bool ProgramRecorder::feed(std::span<const std::uint8_t> bytes, const std::atomic<bool>& stopping) {
    while (!bytes.empty()) {
        if (input_ < 0) return false;
        const ssize_t n = ::write(input_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            if (stopping.load()) return false;
            pollfd writable{input_, POLLOUT, 0};
            ::poll(&writable, 1, 200);
            continue;
        }
        closeInput();  // EPIPE: ffmpeg has ended
        return false;
    }
    return true;
}

std::optional<int> ProgramRecorder::finish(bool interrupt) {
    if (interrupt) child_->signal(SIGINT);
    closeInput();  // the end of the stream
    if (!interrupt && !child_->waitForExit(kFinishGrace)) child_->signal(SIGINT);
    if (!child_->waitForExit(kInterruptGrace)) {
        child_->signal(SIGKILL);
        child_->waitForExit(kInterruptGrace);
    }
    const auto end = child_->termination();
    if (end && end->exited) return end->code;
    return std::nullopt;
}

}  // namespace backend_sim
