#pragma once
// Reads the program stream as the engine does: watches the application's
// port and capability files (ignoring ones written before the reader
// started), connects as the one client to 127.0.0.1:<port>, keeps the bytes
// exactly as received in a raw .ts file and pipes them into ffmpeg for a
// recording. At the end of a stream it finishes that recording and connects
// again. One thread of its own; its files go to one folder.
#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/backend-sim/program_announcement.h"

namespace backend_sim {

struct SimConfig;

struct ProgramReaderSettings {
    ProgramFilePaths files;
    std::filesystem::path outputFolder;           // raw programs, recordings, ffmpeg logs
    std::optional<std::filesystem::path> ffmpeg;  // none: the raw program only
    timespec notBefore{};                         // files modified earlier are stale
    std::chrono::milliseconds pollInterval{100};
    std::chrono::milliseconds retryInterval{500};  // after a refused connection or an empty stream
    // Runs on the reader's thread each time a connection is made (the
    // engine asks the application for a keyframe then).
    std::function<void()> onConnected;
};

// The reader's settings from the engine's: files under <data root>/program;
// none when there is no data root.
std::optional<ProgramReaderSettings> programReaderSettingsFor(const SimConfig& config, timespec startedAt);

struct ProgramSession {
    std::filesystem::path raw;
    std::optional<std::filesystem::path> recording;  // when ffmpeg ran
    std::uint64_t bytes = 0;
    std::optional<int> ffmpegExit;  // none: ffmpeg did not run or was killed
};

struct ProgramReaderStatus {
    int stalePortFiles = 0;  // distinct stale port files seen and ignored
    int connections = 0;
    std::vector<ProgramSession> sessions;  // finished, with at least one byte
    std::optional<pid_t> recorderPid;      // the ffmpeg of the stream in progress
};

class ProgramReader {
public:
    explicit ProgramReader(ProgramReaderSettings settings);
    ~ProgramReader();
    ProgramReader(const ProgramReader&) = delete;
    ProgramReader& operator=(const ProgramReader&) = delete;

    void start();
    // Ends the stream in progress (ffmpeg gets SIGINT) and joins the thread.
    void stop();
    ProgramReaderStatus status() const;

private:
    void run();
    std::optional<std::uint16_t> awaitFreshPort();
    int connectTo(std::uint16_t port);
    void readStream(int socket);
    bool pause(std::chrono::milliseconds duration);  // false when stopping

    ProgramReaderSettings settings_;
    std::atomic<bool> stopping_{false};
    std::mutex waitMutex_;
    std::condition_variable wake_;
    std::thread thread_;
    int sessionNumber_ = 0;              // reader thread only
    std::optional<timespec> lastStale_;  // reader thread only
    std::optional<std::string> lastCapabilities_;  // reader thread only

    mutable std::mutex statusMutex_;  // guards status_
    ProgramReaderStatus status_;
};

}  // namespace backend_sim
