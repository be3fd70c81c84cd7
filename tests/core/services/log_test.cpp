#include "core/services/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "core/services/log_file_writer.h"
#include "platform/diagnostics/system_log.h"
#include "tests/platform/temp_dir.h"

namespace {

long long localMillis(int hour, int minute, int second, int millis) {
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    when.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&when)) * 1000 + millis;
}

struct SystemLogLine {
    platform::systemlog::Type type;
    std::string category;
    std::string message;
};
std::vector<SystemLogLine> systemLog;

}  // namespace

TEST(LogLine, EveryLevelHasAFiveCharacterLabel) {
    const std::pair<Log::Level, std::string> cases[] = {
        {Log::Level::debug, "DEBUG"}, {Log::Level::info, "INFO "},  {Log::Level::default_, "     "},
        {Log::Level::warning, "WARN "}, {Log::Level::error, "ERROR"},
    };
    for (const auto& [level, label] : cases) {
        const auto line = Log::formatLine(Log::startup, "ready", level, localMillis(14, 3, 27, 512));
        EXPECT_EQ(line, "14:03:27.512 [" + label + "] Startup \u2502 ready");
    }
    EXPECT_EQ(Log::levelFromRaw(3), Log::Level::warning);
    EXPECT_EQ(Log::levelFromRaw(5), std::nullopt);
    EXPECT_EQ(Log::levelFromRaw(-1), std::nullopt);
}

TEST(LogLine, AMultiLineMessageIsKeptAsItIs) {
    const auto line = Log::formatLine(Log::game, "first\nsecond", Log::Level::info, localMillis(0, 0, 0, 7));
    EXPECT_EQ(line, "00:00:00.007 [INFO ] Game \u2502 first\nsecond");
}

TEST(LogConsoleLevel, OnlyDebugAndInfoLowerTheThreshold) {
    const std::pair<const char*, Log::Level> cases[] = {
        {nullptr, Log::Level::default_}, {"", Log::Level::default_},       {"debug", Log::Level::debug},
        {"INFO", Log::Level::info},      {"Info", Log::Level::info},       {"warning", Log::Level::default_},
        {"error", Log::Level::default_}, {"verbose", Log::Level::default_},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(Log::consoleLevelFor(value), expected) << (value ? value : "unset");
}

TEST(LogWrite, FileGetsEveryLineSystemLogGetsTheBareMessageFromTheThreshold) {
    TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    setenv("HOME", state.path().c_str(), 1);
    unsetenv("LOG_CONSOLE_LEVEL");
    platform::systemlog::setObserverForTesting([](platform::systemlog::Type type, std::string_view category,
                                                  std::string_view message) {
        systemLog.push_back({type, std::string(category), std::string(message)});
    });

    Log::write(Log::video, "info line", Log::Level::info);
    Log::write(Log::video, "default line", Log::Level::default_);
    Log::write(Log::webcam, "warning line", Log::Level::warning);
    Log::fileWriter().flush();
    platform::systemlog::setObserverForTesting(nullptr);

    ASSERT_EQ(systemLog.size(), 2u);
    EXPECT_EQ(systemLog[0].message, "default line");
    EXPECT_EQ(systemLog[0].type, platform::systemlog::Type::defaultType);
    EXPECT_EQ(systemLog[1].message, "warning line");
    EXPECT_EQ(systemLog[1].category, "Webcam");
    EXPECT_EQ(systemLog[1].type, platform::systemlog::Type::error);

    const std::string path = Log::fileWriter().filePath();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), state.path() / "Feltcast");
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("[INFO ] Video \u2502 info line\n"), std::string::npos);
    EXPECT_NE(text.str().find("[     ] Video \u2502 default line\n"), std::string::npos);
    EXPECT_NE(text.str().find("[WARN ] Webcam \u2502 warning line\n"), std::string::npos);
}
