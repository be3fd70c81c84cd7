#include "core/services/log_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "core/services/self_test_run.h"
#include "platform/diagnostics/system_log.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/paths/paths.h"

namespace Log {
namespace fs = std::filesystem;
using SystemClock = std::chrono::system_clock;

namespace {

constexpr std::int64_t kSmallFileBytes = 204'799;
constexpr int kSmallFilesKept = 30;
constexpr auto kMaxAge = std::chrono::seconds(1'209'600);  // 14 days

std::string rule() {
    std::string line;
    for (int i = 0; i < 64; ++i) line += "\u2550";
    return line;
}

// "2026-03-07 20:14:55 +0000": the platform's default text form of a time, in UTC.
std::string utcStamp(SystemClock::time_point when) {
    const std::time_t seconds = SystemClock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

// "2026-03-07_201455" in local time, for the first file's name.
std::string localFileStamp(SystemClock::time_point when) {
    const std::time_t seconds = SystemClock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H%M%S", &local);
    return text;
}

std::string envValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::optional<SystemClock::time_point> creationOrModificationDate(const fs::path& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info) != 0)
        return std::nullopt;
    const auto& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    return SystemClock::time_point(std::chrono::duration_cast<SystemClock::duration>(
        std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
}

// --- file operations ------------------------------------------------------------

int SessionFileIo::createAndOpen(const fs::path& path, bool exclusive) {
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    return ::open(path.c_str(), flags, 0644);
}

bool SessionFileIo::write(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::int64_t> SessionFileIo::offset(int fd) {
    const off_t position = ::lseek(fd, 0, SEEK_END);
    if (position < 0) return std::nullopt;
    return static_cast<std::int64_t>(position);
}

void SessionFileIo::close(int fd) { ::close(fd); }

// --- the writer -------------------------------------------------------------------

struct FileWriter::State {
    explicit State(Options o) : options(std::move(o)), queue("com.feltcast.log.file", platform::dispatch::QoS::utility) {}

    Options options;
    platform::dispatch::DispatchQueue queue;

    // Owned by `queue`.
    int fileHandle = -1;
    std::vector<fs::path> partPaths;
    std::int64_t droppedLines = 0;
    int droppedParts = 0;

    mutable std::mutex filePathLock;  // guards filePath
    std::string filePath;

    void setFilePath(const fs::path& path) {
        std::lock_guard lock(filePathLock);
        filePath = path.string();
    }
    std::string currentPath() const {
        std::lock_guard lock(filePathLock);
        return filePath;
    }

    void start() {
        if (!options.folder) return;
        std::error_code error;
        fs::create_directories(*options.folder, error);
        if (options.maintainFolder) {
            moveLegacyFiles();
            prune();
        }
        openFirstFile();
    }

    // Two runs started in the same second would compute the same name: the
    // later one takes the next free name instead of emptying the earlier file.
    void openFirstFile() {
        const std::string base = "session_" + localFileStamp(options.clock());
        fs::path path;
        for (int attempt = 1; attempt <= 100; ++attempt) {
            path = *options.folder / (attempt == 1 ? base + ".log" : base + "-" + std::to_string(attempt) + ".log");
            fileHandle = options.io->createAndOpen(path, true);
            if (fileHandle >= 0 || errno != EEXIST) break;
        }
        setFilePath(path);
        if (fileHandle < 0) {
            // Said once, where it can still be read: this run has no session file.
            platform::systemlog::send(platform::systemlog::Type::error, "com.feltcast.fx", "General",
                                      "session log: cannot create " + path.string() + ": " + std::strerror(errno));
            return;
        }
        const std::string header = rule() + "\nFeltcast \u2014 Session Log\nStarted: " + utcStamp(options.clock()) +
                                   "\n" + rule() + "\n";
        options.io->write(fileHandle, header);
    }

    void moveLegacyFiles() {
        std::error_code error;
        const auto& legacy = options.legacyFolder;
        if (legacy.empty() || !fs::is_directory(legacy, error)) return;
        for (const auto& entry : fs::directory_iterator(legacy, error)) {
            const auto target = *options.folder / entry.path().filename();
            std::error_code ignored;
            if (fs::exists(target, ignored)) continue;
            fs::rename(entry.path(), target, ignored);
        }
        // Items that could not be moved stay where they were, with their folder.
        std::error_code ignored;
        if (fs::is_empty(legacy, ignored)) fs::remove(legacy, ignored);
    }

    void prune() {
        struct Entry {
            fs::path url;
            SystemClock::time_point date;
            std::int64_t size;
        };
        std::vector<Entry> entries;
        std::error_code error;
        fs::directory_iterator listing(*options.folder, error);
        if (error) return;
        const auto now = options.clock();
        for (const auto& item : listing) {
            const auto name = item.path().filename().string();
            if (name.empty() || name.front() == '.') continue;
            if (item.path().extension() != ".log" || name.rfind("session_", 0) != 0) continue;
            std::error_code sizeError;
            const auto size = fs::file_size(item.path(), sizeError);
            entries.push_back({item.path(), options.fileDate(item.path()).value_or(now),
                               sizeError ? 0 : static_cast<std::int64_t>(size)});
        }
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
        const auto cutoff = now - kMaxAge;
        int small = 0;
        for (const auto& entry : entries) {
            std::error_code ignored;
            if (entry.date < cutoff) {
                fs::remove(entry.url, ignored);
            } else if (entry.size <= kSmallFileBytes && ++small > kSmallFilesKept) {
                fs::remove(entry.url, ignored);
            }
        }
    }

    void append(const std::string& line) {
        if (fileHandle < 0) return;
        if (auto offset = options.io->offset(fileHandle); offset && *offset > options.maxFileSize) {
            if (int next = rollOver(); next >= 0) fileHandle = next;
        }
        if (droppedLines > 0) {
            const std::string note = "\u26A0\uFE0F " + std::to_string(droppedLines) +
                                     " log line(s) lost: the disk refused them (full?)\n";
            if (options.io->write(fileHandle, note)) droppedLines = 0;
        }
        if (!options.io->write(fileHandle, line + "\n")) ++droppedLines;
    }

    int rollOver() {
        const fs::path current = currentPath();
        if (partPaths.empty()) partPaths.push_back(current);
        fs::path next = partPaths.front();
        next.replace_extension();
        next += "_part" + std::to_string(partPaths.size() + 1 + droppedParts) + ".log";
        const int handle = options.io->createAndOpen(next, false);
        if (handle < 0) return -1;
        options.io->write(fileHandle, "\n\u26A0\uFE0F LOG CONTINUES in " + next.filename().string() + "\n");
        options.io->close(fileHandle);
        options.io->write(handle, "\u26A0\uFE0F LOG CONTINUED from " + current.filename().string() + "\n");
        partPaths.push_back(next);
        if (static_cast<int>(partPaths.size()) > options.maxParts) {
            std::error_code ignored;
            fs::remove(partPaths[1], ignored);
            partPaths.erase(partPaths.begin() + 1);
            ++droppedParts;
        }
        setFilePath(next);
        return handle;
    }

    void end() {
        if (fileHandle < 0) return;
        const std::string footer = "\n" + rule() + "\nSession ended: " + utcStamp(options.clock()) + "\n" + rule() + "\n";
        options.io->write(fileHandle, footer);
        options.io->close(fileHandle);
        fileHandle = -1;
    }
};

FileWriter::Options FileWriter::optionsFromEnvironment() {
    Options options;
    const std::string sandbox = envValue("FC_SANDBOX_DATA_ROOT");
    if (core::selfTestVariableSet()) {
        if (!sandbox.empty()) options.folder = fs::path(sandbox) / "Logs";
    } else if (envValue("FC_SHOW_SIM") == "1" && !sandbox.empty()) {
        options.folder = fs::path(sandbox) / "Logs";
    } else {
        options.folder = platform::paths::resolveHomeRelative("Library/Logs/Feltcast");
        options.maintainFolder = true;
        options.legacyFolder = platform::paths::resolveHomeRelative("Desktop/Feltcast Recordings/Logs");
    }
    return options;
}

FileWriter::FileWriter(Options options) : state_(std::make_shared<State>(std::move(options))) {
    // Opening happens before the first line can be queued, on the writer's queue.
    auto state = state_;
    state_->queue.sync([state] { state->start(); });
}

FileWriter::~FileWriter() { flush(); }

void FileWriter::write(std::string line, Level level) {
    if (level < Level::debug) return;  // the writer's lowest level is debug: every line goes in
    state_->queue.async([weak = std::weak_ptr<State>(state_), line = std::move(line)] {
        if (auto state = weak.lock()) state->append(line);
    });
}

std::string FileWriter::filePath() const { return state_->currentPath(); }

void FileWriter::endSession() {
    auto state = state_;
    state_->queue.sync([state] { state->end(); });
}

void FileWriter::flush() {
    state_->queue.sync([] {});
}

}  // namespace Log
