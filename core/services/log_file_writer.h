#pragma once
// The session log: one text file per run, continued in numbered parts past
// 50 MB (the first file and the five newest parts stay), with a header, a
// footer, and notes for lines the disk refused. Every file operation runs on
// the writer's own serial queue; callers only queue the line.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/services/log.h"

namespace Log {

// The file operations the writer needs, so tests can make the disk refuse.
class SessionFileIo {
public:
    virtual ~SessionFileIo() = default;
    // Creates (or empties) the file and opens it for appending; -1 on failure.
    virtual int createAndOpen(const std::filesystem::path& path, bool exclusive);
    virtual bool write(int fd, std::string_view bytes);
    virtual std::optional<std::int64_t> offset(int fd);
    virtual void close(int fd);
};

std::optional<std::chrono::system_clock::time_point> creationOrModificationDate(const std::filesystem::path& file);

class FileWriter {
public:
    struct Options {
        // Where the session files go; none means no session file at all.
        std::optional<std::filesystem::path> folder;
        // Legacy move and pruning run only in the user's own log folder.
        bool maintainFolder = false;
        std::filesystem::path legacyFolder;
        std::int64_t maxFileSize = 52'428'800;
        int maxParts = 6;
        std::function<std::chrono::system_clock::time_point()> clock = [] {
            return std::chrono::system_clock::now();
        };
        std::shared_ptr<SessionFileIo> io = std::make_shared<SessionFileIo>();
        // A file's date for pruning: its creation time where the file system
        // keeps one, else its modification time.
        std::function<std::optional<std::chrono::system_clock::time_point>(const std::filesystem::path&)> fileDate =
            creationOrModificationDate;
    };

    // The folder choice from the environment: a sandbox or no file for
    // self-test runs, the show simulator's sandbox, else the user's logs.
    static Options optionsFromEnvironment();

    explicit FileWriter(Options options);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Queues the line (a line feed is added); returns at once.
    void write(std::string line, Level level);
    // The part being written; empty when there is no file.
    std::string filePath() const;
    // Writes the footer after every line queued before it and closes the file.
    void endSession();
    // Waits until every line queued so far has been handled.
    void flush();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace Log
