#pragma once
// One diagnostic facility for every stage of the program video: stage-tagged
// log lines with per-key rate limits, a few system-log-only lines, and the
// process-wide pipeline counters behind the 5 s STATS line (with the flag
// that the program stream has a connected client). Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace video {

enum class PipelineStage { recv, parse, layer, comp, enc, out, stats };
enum class PipelineLogLevel { verbose = 0, info = 1, warning = 2, error = 3 };

// The six-character tag of a stage (" COMP " and so on).
std::string_view stageTag(PipelineStage stage);

// Writes tag + " │ " + message in the "Video" category, unless verbose or
// the throttle key was logged less than `interval` seconds ago.
void pipelineLog(PipelineStage stage, std::string_view message, PipelineLogLevel level = PipelineLogLevel::info,
                 std::optional<std::string_view> throttleKey = std::nullopt, double interval = 10);

// The throttle test alone: false while the key is within its interval,
// otherwise records the key at now and answers true.
bool shouldLogThrottled(std::string_view key, double interval);
// Empties the throttle table; answers how many keys it held.
std::size_t resetThrottledLogKeys();
// Keys currently held (for tests).
std::size_t throttledLogKeyCount();

// System log only (subsystem "com.feltcast.fx", category "VideoPipeline");
// with a key, at most once per 10 s.
void pipelineSystemLog(std::string_view message, PipelineLogLevel level = PipelineLogLevel::info,
                       std::optional<std::string_view> throttleKey = std::nullopt);
// The one-off default-level system-log lines (no throttle).
void pipelineSystemLogDefault(std::string_view message);

// Counters.
void recordPipelineInput(std::int64_t bytes);
void recordPipelineEncoded(std::int64_t bytes, bool keyframe);
void recordEncodeDrop();
void recordPipelineSend(std::int64_t bytes, bool failed);
void setPipelineClientConnected(bool connected);
void recordParameterSetChange();
bool isPipelineClientConnected();

// The report body, given the window's counts (public for tests): formats the
// STATS line and decides whether it is notable.
struct PipelineStatsWindow {
    double seconds = 0;
    std::int64_t inputFrames = 0, inputBytes = 0, encodedFrames = 0, encodedBytes = 0, outputBytes = 0;
    std::int64_t decodeDrops = 0, encodeDrops = 0, flushCount = 0, parameterSetChanges = 0;
    bool clientConnected = false;
};
std::string formatStatsLine(const PipelineStatsWindow& window);

// Runs the report now (normally every 5 s from recordPipelineInput); answers
// the STATS line written, or nothing for a window of 0.5 s or less.
std::optional<std::string> runPipelineStatsReport();

}  // namespace video
