#pragma once
// Debian's ffmpeg turning the program stream into a recording: it reads the
// MPEG-TS on its standard input (a pipe we feed) and copies every stream
// unchanged into a Matroska file. Started without a shell; ends at the end
// of its input, or by SIGINT (then SIGKILL) sent through its pidfd.
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/result.h"

namespace platform::process {
class ChildProcess;
}

namespace backend_sim {

// FFMPEG_BIN when it names an executable file by an absolute path, else
// ffmpeg from PATH; none when neither exists.
std::optional<std::filesystem::path> findFfmpeg(const std::string& ffmpegBin);

class ProgramRecorder {
public:
    // ffmpeg's own messages go to `logFile`.
    static platform::Result<std::unique_ptr<ProgramRecorder>, std::string> start(
        const std::filesystem::path& ffmpeg, const std::filesystem::path& recording,
        const std::filesystem::path& logFile);
    ~ProgramRecorder();
    ProgramRecorder(const ProgramRecorder&) = delete;
    ProgramRecorder& operator=(const ProgramRecorder&) = delete;

    // Hands the bytes on whole; false once ffmpeg takes no more (it ended,
    // or `stopping` turned true while it was not reading).
    bool feed(std::span<const std::uint8_t> bytes, const std::atomic<bool>& stopping);

    // Ends the recording. At the end of the stream ffmpeg first gets the end
    // of its input and a grace period to finish the file; when `interrupt`
    // is set (the engine is stopping) SIGINT goes out at once. SIGKILL when
    // it still runs after that. The exit code, or none when killed.
    std::optional<int> finish(bool interrupt);

    pid_t pid() const;

private:
    ProgramRecorder(std::shared_ptr<platform::process::ChildProcess> child, int input);
    void closeInput();

    std::shared_ptr<platform::process::ChildProcess> child_;
    int input_ = -1;  // the pipe's write end
};

}  // namespace backend_sim
