#include "core/services/log.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/services/log_file_writer.h"
#include "platform/diagnostics/diagnostics.h"
#include "platform/diagnostics/system_log.h"

namespace Log {
namespace {

constexpr std::string_view kSubsystem = "com.feltcast.fx";

platform::systemlog::Type systemLogType(Level level) {
    switch (level) {
        case Level::debug: return platform::systemlog::Type::debug;
        case Level::info: return platform::systemlog::Type::info;
        case Level::default_: return platform::systemlog::Type::defaultType;
        case Level::warning:
        case Level::error: return platform::systemlog::Type::error;
    }
    return platform::systemlog::Type::defaultType;
}

}  // namespace

Level consoleLevelFor(const char* raw) {
    std::string value = raw ? raw : "";
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (value == "debug") return Level::debug;
    if (value == "info") return Level::info;
    return Level::default_;
}

namespace {

// The platform layer's own reports land in the session log like any other line.
void platformDiagnostic(platform::DiagnosticLevel level, std::string_view message) {
    const Level mapped = level == platform::DiagnosticLevel::info      ? Level::info
                         : level == platform::DiagnosticLevel::warning ? Level::warning
                                                                       : Level::error;
    write(general, message, mapped);
}

[[maybe_unused]] const bool platformDiagnosticsInstalled = [] {
    platform::setDiagnosticSink(&platformDiagnostic);
    return true;
}();

}  // namespace

std::optional<Level> levelFromRaw(int raw) {
    if (raw < 0 || raw > 4) return std::nullopt;
    return static_cast<Level>(raw);
}

std::string_view label(Level level) {
    switch (level) {
        case Level::debug: return "DEBUG";
        case Level::info: return "INFO ";
        case Level::default_: return "     ";
        case Level::warning: return "WARN ";
        case Level::error: return "ERROR";
    }
    return "     ";
}

std::string formatLine(const Category& category, std::string_view message, Level level, long long unixMillis) {
    const std::time_t seconds = static_cast<std::time_t>(unixMillis / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char time[24];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(unixMillis % 1000));
    std::string line;
    line.reserve(32 + category.displayName.size() + message.size());
    line += time;
    line += " [";
    line += label(level);
    line += "] ";
    line += category.displayName;
    line += " \u2502 ";
    line += message;
    return line;
}

Level consoleLevel() {
    static const Level threshold = consoleLevelFor(std::getenv("LOG_CONSOLE_LEVEL"));
    return threshold;
}

FileWriter& fileWriter() {
    static auto* writer = new FileWriter(FileWriter::optionsFromEnvironment());  // lives until exit
    return *writer;
}

void write(const Category& category, std::string_view message, Level level) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    fileWriter().write(formatLine(category, message, level, millis), level);
    if (level < consoleLevel()) return;
    const auto type = systemLogType(level);
    if (platform::systemlog::isEnabled(type)) platform::systemlog::send(type, kSubsystem, category.displayName, message);
}

void endSession() { fileWriter().endSession(); }

}  // namespace Log
