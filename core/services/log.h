#pragma once
// The application's logging entry point: one formatted line per call to the
// session log file, and the bare message to the system log from the console
// threshold up.
#include <optional>
#include <string>
#include <string_view>

namespace Log {

enum class Level : int { debug = 0, info = 1, default_ = 2, warning = 3, error = 4 };

// A level from its raw value; none outside 0...4.
std::optional<Level> levelFromRaw(int raw);
// The five-character label written between the brackets of a file line.
std::string_view label(Level level);

// A log category: the display name written into the file line, and the
// system-log handle made from it on first use.
struct Category {
    std::string_view displayName;
};

inline constexpr Category general{"General"};
inline constexpr Category stream{"Stream"};
inline constexpr Category startup{"Startup"};
inline constexpr Category audio{"Audio"};
inline constexpr Category game{"Game"};
inline constexpr Category glint{"Glint"};
inline constexpr Category video{"Video"};
inline constexpr Category recorder{"Recorder"};
inline constexpr Category chat{"Chat"};
inline constexpr Category webcam{"Webcam"};

// Writes one line. Never blocks on disk, never fails, callable from any thread.
void write(const Category& category, std::string_view message, Level level = Level::default_);

// The lowest level mirrored to the system log, from LOG_CONSOLE_LEVEL, read once.
Level consoleLevel();
// The threshold a LOG_CONSOLE_LEVEL value (absent: nullptr) selects.
Level consoleLevelFor(const char* value);

// The line as it goes into the session file (without the line feed), for the
// given local time in milliseconds since the Unix epoch.
std::string formatLine(const Category& category, std::string_view message, Level level,
                       long long unixMillis);

class FileWriter;
// The shared session file writer, made on first use.
FileWriter& fileWriter();
// Writes the footer after every line queued so far and closes the session file.
void endSession();

}  // namespace Log
