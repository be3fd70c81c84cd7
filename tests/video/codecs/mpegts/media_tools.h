#pragma once
// Runs Debian's ffmpeg and ffprobe from tests (without a shell) to make
// reference streams and to read back what our code wrote.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process/child_process.h"

namespace mediatools {

inline std::optional<std::filesystem::path> findTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const auto candidate = std::filesystem::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// Runs the tool to completion with its output in `logFile`; the exit code,
// or none when it could not be started or did not finish in a minute.
inline std::optional<int> run(const std::filesystem::path& tool, std::vector<std::string> args,
                              const std::filesystem::path& logFile) {
    const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    platform::process::SpawnOptions options;
    options.executable = tool;
    options.arguments = std::move(args);
    options.environment = {"PATH=/usr/bin:/bin"};
    options.outputFd = fd;
    auto child = platform::process::ChildProcess::spawn(options);
    ::close(fd);
    if (!child) return std::nullopt;
    if (!(*child)->waitForExit(std::chrono::seconds(60))) {
        (*child)->signal(9);
        return std::nullopt;
    }
    const auto end = (*child)->termination();
    if (!end || !end->exited) return std::nullopt;
    return end->code;
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool hasEncoder(const std::filesystem::path& ffmpeg, const std::string& encoder,
                       const std::filesystem::path& scratch) {
    const auto log = scratch / "encoders.txt";
    if (run(ffmpeg, {"-hide_banner", "-encoders"}, log) != 0) return false;
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find(" " + encoder + " ") != std::string::npos;
}

// An elementary stream made by ffmpeg from its test pattern, or empty.
inline std::vector<std::uint8_t> encodeTestPattern(const std::filesystem::path& ffmpeg,
                                                   const std::filesystem::path& scratch,
                                                   const std::string& encoder, int width,
                                                   int height, int frames,
                                                   std::vector<std::string> extra = {}) {
    const bool hevc = encoder == "libx265";
    const auto out = scratch / (encoder + (hevc ? ".hevc" : ".h264"));
    std::vector<std::string> args = {
        "-hide_banner", "-v", "error", "-y", "-f", "lavfi", "-i",
        "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=30",
        "-frames:v", std::to_string(frames), "-pix_fmt", "yuv420p", "-c:v", encoder, "-bf", "0",
        "-g", "10"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-f", hevc ? "hevc" : "h264", out.string()});
    if (run(ffmpeg, args, scratch / "ffmpeg.log") != 0) return {};
    return readFile(out);
}

}  // namespace mediatools
