#include "core/services/log_file_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/diagnostics/system_log.h"
#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A disk that can be told to refuse writes or new files.
class FlakyDisk : public Log::SessionFileIo {
public:
    std::atomic<bool> refuseWrites{false};
    std::atomic<bool> refuseNewFiles{false};

    int createAndOpen(const fs::path& path, bool exclusive) override {
        if (refuseNewFiles) {
            errno = ENOSPC;
            return -1;
        }
        return SessionFileIo::createAndOpen(path, exclusive);
    }
    bool write(int fd, std::string_view bytes) override {
        if (refuseWrites) return false;
        return SessionFileIo::write(fd, bytes);
    }
};

class FileWriterTest : public ::testing::Test {
protected:
    Log::FileWriter::Options options(std::int64_t maxFileSize = 52'428'800) {
        Log::FileWriter::Options o;
        o.folder = dir / "Logs";
        o.maxFileSize = maxFileSize;
        o.clock = [this] { return now; };
        o.io = disk;
        return o;
    }
    TempDir dir;
    Clock::time_point now = Clock::from_time_t(1'772'914'495);  // 2026-03-07 20:14:55 UTC
    std::shared_ptr<FlakyDisk> disk = std::make_shared<FlakyDisk>();
};

}  // namespace

TEST_F(FileWriterTest, ASessionHasItsHeaderLinesAndFooter) {
    std::string path;
    {
        Log::FileWriter writer(options());
        writer.write("14:03:27.512 [     ] Startup \u2502 one", Log::Level::default_);
        writer.write("14:03:27.513 [DEBUG] Startup \u2502 two", Log::Level::debug);
        writer.endSession();
        writer.write("after the end", Log::Level::error);
        writer.flush();
        path = writer.filePath();
    }
    EXPECT_EQ(fs::path(path).filename().string().substr(0, 8), "session_");
    EXPECT_EQ(fs::path(path).extension(), ".log");
    std::string rule;
    for (int i = 0; i < 64; ++i) rule += "\u2550";
    EXPECT_EQ(slurp(path), rule + "\nFeltcast \u2014 Session Log\nStarted: 2026-03-07 20:14:55 +0000\n" + rule +
                               "\n14:03:27.512 [     ] Startup \u2502 one\n14:03:27.513 [DEBUG] Startup \u2502 two\n\n" +
                               rule + "\nSession ended: 2026-03-07 20:14:55 +0000\n" + rule + "\n");
}

TEST_F(FileWriterTest, RunsStartedInTheSameSecondKeepSeparateFiles) {
    Log::FileWriter first(options());
    first.write("first run", Log::Level::info);
    first.flush();
    Log::FileWriter second(options());
    second.write("second run", Log::Level::info);
    second.flush();
    ASSERT_NE(first.filePath(), second.filePath());
    EXPECT_NE(slurp(first.filePath()).find("first run"), std::string::npos);
    EXPECT_NE(slurp(second.filePath()).find("second run"), std::string::npos);
}

TEST_F(FileWriterTest, RollsOverKeepingTheFirstFileAndTheFiveNewestPartsWithNothingLost) {
    Log::FileWriter writer(options(1000));
    const int lines = 1000;
    for (int i = 0; i < lines; ++i) writer.write("line " + std::to_string(i) + std::string(40, '.'), Log::Level::info);
    writer.flush();

    const auto folder = dir / "Logs";
    const auto names = namesIn(folder);
    ASSERT_EQ(names.size(), 6u);
    const std::string first = *names.begin();  // "session_X.log" sorts before "session_X_partN.log"
    const std::string stem = first.substr(0, first.size() - 4);
    EXPECT_EQ(fs::path(writer.filePath()).parent_path(), folder);

    // Parts are numbered on; the newest is being written and the oldest after
    // the first were deleted.
    int newest = 0;
    for (const auto& name : names)
        if (name != first) newest = std::max(newest, std::stoi(name.substr(stem.size() + 5)));
    EXPECT_EQ(fs::path(writer.filePath()).filename().string(), stem + "_part" + std::to_string(newest) + ".log");
    for (int n = newest - 4; n <= newest; ++n) EXPECT_TRUE(names.count(stem + "_part" + std::to_string(n) + ".log")) << n;

    // The first part starts the night; each later part says where it came
    // from; the lines of the kept parts are complete and in order.
    EXPECT_NE(slurp(folder / first).find("line 0."), std::string::npos);
    EXPECT_NE(slurp(folder / first).find("\u26A0\uFE0F LOG CONTINUES in " + stem + "_part2.log\n"), std::string::npos);
    int expected = -1;
    for (int n = newest - 4; n <= newest; ++n) {
        const std::string text = slurp(folder / (stem + "_part" + std::to_string(n) + ".log"));
        const std::string previous = n == 2 ? first : stem + "_part" + std::to_string(n - 1) + ".log";
        EXPECT_EQ(text.rfind("\u26A0\uFE0F LOG CONTINUED from " + previous + "\n", 0), 0u) << n;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("line ", 0) != 0) continue;
            const int number = std::stoi(line.substr(5));
            if (expected >= 0) {
                EXPECT_EQ(number, expected);
            }
            expected = number + 1;
        }
    }
    EXPECT_EQ(expected, lines);
}

TEST_F(FileWriterTest, RefusedLinesAreCountedAndReportedBeforeTheNextAcceptedOne) {
    Log::FileWriter writer(options());
    writer.write("kept 1", Log::Level::info);
    writer.flush();
    disk->refuseWrites = true;
    for (int i = 0; i < 3; ++i) writer.write("lost", Log::Level::info);
    writer.flush();
    disk->refuseWrites = false;
    writer.write("kept 2", Log::Level::info);
    writer.flush();
    const std::string text = slurp(writer.filePath());
    EXPECT_NE(text.find("kept 1\n\u26A0\uFE0F 3 log line(s) lost: the disk refused them (full?)\nkept 2\n"),
              std::string::npos);
}

TEST_F(FileWriterTest, ARefusedPartKeepsTheCurrentOneAndRollsOverOnceTheDiskAccepts) {
    Log::FileWriter writer(options(100));
    const std::string firstPath = writer.filePath();
    disk->refuseNewFiles = true;
    for (int i = 0; i < 10; ++i) writer.write("line " + std::to_string(i) + std::string(30, '.'), Log::Level::info);
    writer.flush();
    EXPECT_EQ(writer.filePath(), firstPath);
    EXPECT_NE(slurp(firstPath).find("line 9"), std::string::npos);
    disk->refuseNewFiles = false;
    writer.write("after", Log::Level::info);
    writer.flush();
    EXPECT_NE(writer.filePath(), firstPath);
    EXPECT_NE(slurp(writer.filePath()).find("after"), std::string::npos);
}

TEST_F(FileWriterTest, PruningDropsOldFilesAndKeepsTheThirtyNewestSmallOnes) {
    const auto folder = dir / "Logs";
    fs::create_directories(folder);
    std::map<std::string, Clock::time_point> dates;
    auto make = [&](const std::string& name, std::size_t size, std::chrono::hours age) {
        std::ofstream(folder / name) << std::string(size, 'x');
        dates[name] = now - age;
    };
    make("session_old.log", 10, std::chrono::hours(24 * 15));
    make("session_big.log", 1'000'000, std::chrono::hours(24 * 10));
    for (int i = 0; i < 35; ++i) make("session_small" + std::to_string(100 + i) + ".log", 100, std::chrono::hours(i + 1));
    make("notes.txt", 10, std::chrono::hours(24 * 30));

    auto o = options();
    o.maintainFolder = true;
    o.fileDate = [&](const fs::path& path) -> std::optional<Clock::time_point> {
        auto found = dates.find(path.filename().string());
        if (found == dates.end()) return std::nullopt;
        return found->second;
    };
    Log::FileWriter writer(o);
    writer.flush();

    const auto names = namesIn(folder);
    EXPECT_FALSE(names.count("session_old.log"));
    EXPECT_TRUE(names.count("session_big.log"));
    EXPECT_TRUE(names.count("notes.txt"));
    // Pruning runs before this run's file exists: the 30 newest small ones remain.
    for (int i = 0; i < 35; ++i) EXPECT_EQ(names.count("session_small" + std::to_string(100 + i) + ".log"), i < 30 ? 1u : 0u) << i;
}

TEST_F(FileWriterTest, LegacyLogsMoveInWithoutReplacingAnything) {
    const auto legacy = dir / "Desktop/Feltcast Recordings/Logs";
    fs::create_directories(legacy);
    fs::create_directories(dir / "Logs");
    std::ofstream(legacy / "session_a.log") << "legacy a";
    std::ofstream(legacy / "backend.log") << "legacy backend";
    std::ofstream(dir / "Logs/backend.log") << "current backend";
    auto o = options();
    o.maintainFolder = true;
    o.legacyFolder = legacy;
    Log::FileWriter writer(o);
    EXPECT_EQ(slurp(dir / "Logs/session_a.log"), "legacy a");
    EXPECT_EQ(slurp(dir / "Logs/backend.log"), "current backend");
    // The item that could not move stays, so the folder stays too.
    EXPECT_EQ(slurp(legacy / "backend.log"), "legacy backend");
}

TEST_F(FileWriterTest, AFolderThatCannotBeMadeLeavesTheRunWithoutAFileAndSaysSoOnce) {
    static std::vector<std::string> systemLog;
    platform::systemlog::setObserverForTesting(
        [](platform::systemlog::Type, std::string_view, std::string_view message) { systemLog.emplace_back(message); });
    std::ofstream(dir / "occupied") << "a file where the folder should be";
    auto o = options();
    o.folder = dir / "occupied/Logs";
    Log::FileWriter writer(o);
    for (int i = 0; i < 5; ++i) writer.write("nowhere to go", Log::Level::error);
    writer.endSession();
    platform::systemlog::setObserverForTesting(nullptr);
    ASSERT_EQ(systemLog.size(), 1u);
    EXPECT_NE(systemLog[0].find("cannot create"), std::string::npos);
}

TEST(FileWriterFolder, ChosenFromTheEnvironment) {
    TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    unsetenv("FC_SANDBOX_DATA_ROOT");
    unsetenv("FC_SHOW_SIM");
    unsetenv("FC_TOAST_SHOT");

    auto normal = Log::FileWriter::optionsFromEnvironment();
    EXPECT_EQ(normal.folder, home / ".local/state/Feltcast");
    EXPECT_TRUE(normal.maintainFolder);

    setenv("FC_SANDBOX_DATA_ROOT", "/sandbox", 1);
    setenv("FC_SHOW_SIM", "yes", 1);
    EXPECT_EQ(Log::FileWriter::optionsFromEnvironment().folder, home / ".local/state/Feltcast");
    setenv("FC_SHOW_SIM", "1", 1);
    auto simulated = Log::FileWriter::optionsFromEnvironment();
    EXPECT_EQ(simulated.folder, fs::path("/sandbox/Logs"));
    EXPECT_FALSE(simulated.maintainFolder);

    setenv("FC_TOAST_SHOT", "1", 1);
    EXPECT_EQ(Log::FileWriter::optionsFromEnvironment().folder, fs::path("/sandbox/Logs"));
    unsetenv("FC_SANDBOX_DATA_ROOT");
    EXPECT_EQ(Log::FileWriter::optionsFromEnvironment().folder, std::nullopt);

    Log::FileWriter none(Log::FileWriter::optionsFromEnvironment());
    none.write("dropped", Log::Level::error);
    none.flush();
    EXPECT_EQ(none.filePath(), "");
    unsetenv("FC_TOAST_SHOT");
}
