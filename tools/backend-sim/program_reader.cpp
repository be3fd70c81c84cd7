#include "tools/backend-sim/program_reader.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "tools/backend-sim/program_recorder.h"
#include "tools/backend-sim/sim_config.h"
#include "tools/backend-sim/sim_log.h"

namespace backend_sim {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kConnectTimeoutMs = 1000;
constexpr int kReadPollMs = 200;  // how soon a stop is noticed while the stream is quiet

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

std::optional<ProgramReaderSettings> programReaderSettingsFor(const SimConfig& config, timespec startedAt) {
    if (config.dataRoot.empty()) return std::nullopt;
    ProgramReaderSettings settings;
    settings.files = ProgramFilePaths::in(config.programFilesDir);
    settings.outputFolder = std::filesystem::path(config.dataRoot) / "program";
    settings.ffmpeg = findFfmpeg(config.ffmpegBin);
    settings.notBefore = startedAt;
    return settings;
}

ProgramReader::ProgramReader(ProgramReaderSettings settings) : settings_(std::move(settings)) {}

ProgramReader::~ProgramReader() { stop(); }

void ProgramReader::start() {
    std::error_code ec;
    std::filesystem::create_directories(settings_.outputFolder, ec);
    std::filesystem::permissions(settings_.outputFolder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    logLine("program: watching " + settings_.files.portFile.string() + "; raw programs and recordings go to " +
            settings_.outputFolder.string() +
            (settings_.ffmpeg ? " (ffmpeg: " + settings_.ffmpeg->string() + ")" : " (no ffmpeg: raw programs only)"));
    thread_ = std::thread([this] { run(); });
}

void ProgramReader::stop() {
    {
        std::lock_guard lock(waitMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

ProgramReaderStatus ProgramReader::status() const {
    std::lock_guard lock(statusMutex_);
    return status_;
}

bool ProgramReader::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(waitMutex_);
    return !wake_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

void ProgramReader::run() {
    // A write to an ffmpeg that has ended must fail with EPIPE, not end the
    // process: SIGPIPE stays blocked (and pending, harmlessly) on this thread.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    while (!stopping_) {
        const auto port = awaitFreshPort();
        if (!port) break;
        const int socket = connectTo(*port);
        if (socket < 0) {
            if (!pause(settings_.retryInterval)) break;
            continue;
        }
        {
            std::lock_guard lock(statusMutex_);
            status_.connections += 1;
        }
        logLine("program: connected to 127.0.0.1:" + std::to_string(*port));
        if (settings_.onConnected) settings_.onConnected();
        const int sessionsBefore = static_cast<int>(status().sessions.size());
        readStream(socket);
        // A stream that ended without a byte (a refused client) is not
        // retried at once, so a refusing server is not hammered.
        if (static_cast<int>(status().sessions.size()) == sessionsBefore && !pause(settings_.retryInterval)) break;
    }
}

std::optional<std::uint16_t> ProgramReader::awaitFreshPort() {
    for (;;) {
        const PortAnnouncement announcement = readPortFile(settings_.files.portFile, settings_.notBefore);
        switch (announcement.kind) {
        case PortAnnouncement::Kind::fresh:
            if (auto capabilities = readCapabilities(settings_.files.capabilityFile, settings_.notBefore);
                capabilities && capabilities != lastCapabilities_) {
                logLine("program: the application announces " + *capabilities);
                lastCapabilities_ = capabilities;
            }
            return announcement.port;
        case PortAnnouncement::Kind::stale:
            if (!lastStale_ || !sameTime(*lastStale_, announcement.modified)) {
                lastStale_ = announcement.modified;
                {
                    std::lock_guard lock(statusMutex_);
                    status_.stalePortFiles += 1;
                }
                logLine("program: ignoring " + settings_.files.portFile.string() +
                        ", written before this engine started");
            }
            break;
        case PortAnnouncement::Kind::invalid:
            if (!lastStale_ || !sameTime(*lastStale_, announcement.modified)) {
                lastStale_ = announcement.modified;
                logLine("program: ignoring " + settings_.files.portFile.string() + ": " + announcement.problem);
            }
            break;
        case PortAnnouncement::Kind::missing: break;
        }
        if (!pause(settings_.pollInterval)) return std::nullopt;
    }
}

int ProgramReader::connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        pollfd done{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        if (::poll(&done, 1, kConnectTimeoutMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
            error != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

void ProgramReader::readStream(int socket) {
    ProgramSession session;
    int raw = -1;
    bool rawFailed = false;
    bool ffmpegTaking = false;
    std::unique_ptr<ProgramRecorder> recorder;

    // Files are made with the first byte, so a refused connection leaves none.
    auto openFiles = [&] {
        const std::string stamp = utcStamp();
        for (int attempt = 0; attempt < 1000 && raw < 0; ++attempt) {
            char number[16];
            std::snprintf(number, sizeof number, "%03d", ++sessionNumber_);
            const auto stem = settings_.outputFolder / ("program-" + stamp + "-" + number);
            session.raw = stem.string() + ".ts";
            raw = ::open(session.raw.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (raw < 0 && errno != EEXIST) break;
            if (raw < 0) continue;
            if (!settings_.ffmpeg) break;
            const auto recording = std::filesystem::path(stem.string() + ".mkv");
            auto started = ProgramRecorder::start(*settings_.ffmpeg, recording, stem.string() + ".ffmpeg.log");
            if (started) {
                recorder = std::move(*started);
                session.recording = recording;
                {
                    std::lock_guard lock(statusMutex_);
                    status_.recorderPid = recorder->pid();
                }
                ffmpegTaking = true;
                logLine("program: recording " + recording.string() + " (ffmpeg pid " +
                        std::to_string(recorder->pid()) + ")");
            } else {
                logLine("program: ffmpeg did not start: " + started.error() + "; keeping the raw program only");
            }
        }
        if (raw < 0) {
            rawFailed = true;
            logLine("program: cannot create a raw program file in " + settings_.outputFolder.string() + ": " +
                    std::strerror(errno));
        }
    };

    std::vector<std::uint8_t> buffer(kReadChunk);
    while (!stopping_) {
        pollfd readable{socket, POLLIN, 0};
        if (::poll(&readable, 1, kReadPollMs) == 0) continue;
        const ssize_t n = ::read(socket, buffer.data(), buffer.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            logLine(std::string("program: the stream broke: ") + std::strerror(errno));
            break;
        }
        if (n == 0) break;
        if (raw < 0 && !rawFailed) openFiles();
        session.bytes += static_cast<std::uint64_t>(n);
        if (raw >= 0 && !writeAll(raw, buffer.data(), static_cast<std::size_t>(n))) {
            logLine(std::string("program: writing the raw program failed: ") + std::strerror(errno));
            ::close(raw);
            raw = -1;
            rawFailed = true;
        }
        if (ffmpegTaking && !recorder->feed({buffer.data(), static_cast<std::size_t>(n)}, stopping_)) {
            ffmpegTaking = false;
            if (!stopping_) logLine("program: ffmpeg stopped taking the program; keeping the raw program only");
        }
    }
    ::close(socket);
    if (raw >= 0) ::close(raw);
    if (recorder) session.ffmpegExit = recorder->finish(stopping_);
    {
        std::lock_guard lock(statusMutex_);
        status_.recorderPid.reset();
    }
    if (session.bytes == 0) return;
    logLine("program: the stream ended after " + std::to_string(session.bytes) + " bytes; raw program " +
            session.raw.string() +
            (session.recording ? ", recording " + session.recording->string() + " (ffmpeg " +
                                     (session.ffmpegExit ? "exit " + std::to_string(*session.ffmpegExit) : "killed") +
                                     ")"
                               : std::string()));
    std::lock_guard lock(statusMutex_);
    status_.sessions.push_back(std::move(session));
}

}  // namespace backend_sim
