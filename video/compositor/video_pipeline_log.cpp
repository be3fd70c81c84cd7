#include "video/compositor/video_pipeline_log.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "core/services/log.h"
#include "platform/diagnostics/system_log.h"
#include "platform/dispatch/clock.h"

namespace video {
namespace {

double nowSeconds() {
    return std::chrono::duration<double>(platform::dispatch::now().time_since_epoch()).count();
}

struct ThrottleTable {
    std::mutex lock;  // guards keys and lastPruneAt
    std::unordered_map<std::string, double> keys;
    double lastPruneAt = 0;
};

ThrottleTable& throttleTable() {
    static ThrottleTable table;
    return table;
}

// Keys older than a minute would pass any throttle: drop them once a minute.
void pruneLocked(ThrottleTable& table, double now) {
    if (now - table.lastPruneAt < 60) return;
    table.lastPruneAt = now;
    std::erase_if(table.keys, [now](const auto& entry) { return now - entry.second >= 60; });
}

struct Stats {
    std::mutex lock;  // the statistics lock: guards every field
    std::int64_t inputFrames = 0, inputBytes = 0, decodeDrops = 0, encodedFrames = 0, encodeDrops = 0;
    std::int64_t encodedBytes = 0, outputBytes = 0, tcpErrors = 0, flushCount = 0, parameterSetChanges = 0;
    bool clientConnected = false;
    double windowStart = nowSeconds();
    double lastReportAt = 0;
};

Stats& stats() {
    static Stats record;
    return record;
}

// Report bookkeeping: touched only by the report (at most one per 5 s).
struct ReportBook {
    std::mutex lock;
    double lastNotableReportAt = 0;
    std::int64_t lastNotableEncodeDrops = 0;
    std::int64_t lastNotableInputFps = -1;
    std::int64_t lastReportedDecodeDrops = 0;
    std::int64_t lastReportedEncodeDrops = 0;
    double lastLowInputFpsWarningAt = 0;
};

ReportBook& reportBook() {
    static ReportBook book;
    return book;
}

std::string printf2(const char* format, double a) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

Log::Level logLevel(PipelineLogLevel level) {
    switch (level) {
        case PipelineLogLevel::warning: return Log::Level::warning;
        case PipelineLogLevel::error: return Log::Level::error;
        default: return Log::Level::info;
    }
}

}  // namespace

std::string_view stageTag(PipelineStage stage) {
    switch (stage) {
        case PipelineStage::recv: return " RECV ";
        case PipelineStage::parse: return " PARSE";
        case PipelineStage::layer: return " LAYER";
        case PipelineStage::comp: return " COMP ";
        case PipelineStage::enc: return " ENC  ";
        case PipelineStage::out: return " OUT  ";
        case PipelineStage::stats: return " STATS";
    }
    return " COMP ";
}

bool shouldLogThrottled(std::string_view key, double interval) {
    auto& table = throttleTable();
    const double now = nowSeconds();
    std::lock_guard guard(table.lock);
    auto it = table.keys.find(std::string(key));
    if (it != table.keys.end() && now - it->second < interval) return false;
    table.keys[std::string(key)] = now;
    pruneLocked(table, now);
    return true;
}

std::size_t resetThrottledLogKeys() {
    auto& table = throttleTable();
    std::lock_guard guard(table.lock);
    const std::size_t count = table.keys.size();
    table.keys.clear();
    table.lastPruneAt = nowSeconds();
    return count;
}

std::size_t throttledLogKeyCount() {
    auto& table = throttleTable();
    std::lock_guard guard(table.lock);
    return table.keys.size();
}

void pipelineLog(PipelineStage stage, std::string_view message, PipelineLogLevel level,
                 std::optional<std::string_view> throttleKey, double interval) {
    if (level == PipelineLogLevel::verbose) return;
    if (throttleKey && !shouldLogThrottled(*throttleKey, interval)) return;
    std::string text(stageTag(stage));
    text += " │ ";
    text += message;
    Log::write(Log::video, text, logLevel(level));
}

void pipelineSystemLog(std::string_view message, PipelineLogLevel level, std::optional<std::string_view> throttleKey) {
    if (level == PipelineLogLevel::verbose) return;
    if (throttleKey && !shouldLogThrottled(*throttleKey, 10)) return;
    platform::systemlog::send(platform::systemlog::Type::info, "com.feltcast.fx", "VideoPipeline", message);
}

void pipelineSystemLogDefault(std::string_view message) {
    platform::systemlog::send(platform::systemlog::Type::defaultType, "com.feltcast.fx", "VideoPipeline", message);
}

void recordPipelineInput(std::int64_t bytes) {
    auto& s = stats();
    const double now = nowSeconds();
    bool report = false;
    {
        std::lock_guard guard(s.lock);
        s.inputFrames += 1;
        s.inputBytes += bytes;
        if (now - s.lastReportAt >= 5) {
            s.lastReportAt = now;
            report = true;
        }
    }
    if (report) runPipelineStatsReport();
}

void recordPipelineEncoded(std::int64_t bytes, bool) {
    auto& s = stats();
    std::lock_guard guard(s.lock);
    s.encodedFrames += 1;
    s.encodedBytes += bytes;
}

void recordEncodeDrop() {
    auto& s = stats();
    std::lock_guard guard(s.lock);
    s.encodeDrops += 1;
}

void recordPipelineSend(std::int64_t bytes, bool failed) {
    auto& s = stats();
    std::lock_guard guard(s.lock);
    if (failed) {
        s.tcpErrors += 1;
    } else {
        s.outputBytes += bytes;
    }
}

void setPipelineClientConnected(bool connected) {
    auto& s = stats();
    std::lock_guard guard(s.lock);
    s.clientConnected = connected;
}

void recordParameterSetChange() {
    auto& s = stats();
    std::lock_guard guard(s.lock);
    s.parameterSetChanges += 1;
}

bool isPipelineClientConnected() {
    auto& s = stats();
    std::lock_guard guard(s.lock);
    return s.clientConnected;
}

std::string formatStatsLine(const PipelineStatsWindow& w) {
    const double s = w.seconds;
    char line[512];
    std::snprintf(line, sizeof line,
                  "📊 STATS │ In:%.0ffps %.1fMbps  Enc:%.0ffps %.1fMbps  Out:%.1fMbps %s │ Drops:D%lld/E%lld │ "
                  "Flush:%lld │ SPS:%lld",
                  w.inputFrames / s, w.inputBytes * 8 / s / 1e6, w.encodedFrames / s, w.encodedBytes * 8 / s / 1e6,
                  w.outputBytes * 8 / s / 1e6, w.clientConnected ? "✅" : "❌",
                  static_cast<long long>(w.decodeDrops), static_cast<long long>(w.encodeDrops),
                  static_cast<long long>(w.flushCount), static_cast<long long>(w.parameterSetChanges));
    return line;
}

std::optional<std::string> runPipelineStatsReport() {
    auto& s = stats();
    const double now = nowSeconds();
    PipelineStatsWindow w;
    std::int64_t tcpErrors;
    {
        std::lock_guard guard(s.lock);
        w.seconds = now - s.windowStart;
        w.inputFrames = s.inputFrames;
        w.inputBytes = s.inputBytes;
        w.encodedFrames = s.encodedFrames;
        w.encodedBytes = s.encodedBytes;
        w.outputBytes = s.outputBytes;
        w.decodeDrops = s.decodeDrops;
        w.encodeDrops = s.encodeDrops;
        w.flushCount = s.flushCount;
        w.parameterSetChanges = s.parameterSetChanges;
        w.clientConnected = s.clientConnected;
        tcpErrors = s.tcpErrors;
        s.windowStart = now;
        s.inputFrames = s.inputBytes = s.encodedFrames = s.encodedBytes = s.outputBytes = 0;
        s.flushCount = s.parameterSetChanges = 0;
    }
    if (w.seconds <= 0.5) return std::nullopt;
    const std::string line = formatStatsLine(w);
    const double inputFps = w.inputFrames / w.seconds;
    auto& book = reportBook();
    std::lock_guard guard(book.lock);
    const auto roundedFps = static_cast<std::int64_t>(std::llround(inputFps));
    const bool notable = w.encodeDrops > book.lastNotableEncodeDrops || roundedFps != book.lastNotableInputFps ||
                         !w.clientConnected || now - book.lastNotableReportAt >= 30;
    if (notable) {
        Log::write(Log::video, line, Log::Level::default_);
        book.lastNotableReportAt = now;
        book.lastNotableEncodeDrops = w.encodeDrops;
        book.lastNotableInputFps = roundedFps;
    } else {
        Log::write(Log::video, line, Log::Level::info);
    }
    if (inputFps < 25 && w.inputFrames > 10 && now - book.lastLowInputFpsWarningAt >= 60) {
        book.lastLowInputFpsWarningAt = now;
        Log::write(Log::video,
                   "⚠️ STATS │   Input FPS low (" + printf2("%.0f", inputFps) +
                       ") — phone video arriving slowly (once a minute)",
                   Log::Level::warning);
    }
    if (w.decodeDrops > book.lastReportedDecodeDrops || w.encodeDrops > book.lastReportedEncodeDrops) {
        Log::write(Log::video,
                   "⚠️ STATS │   Dropped frames (total): decode=" + std::to_string(w.decodeDrops) +
                       " encode=" + std::to_string(w.encodeDrops) + ", +" +
                       std::to_string(std::max<std::int64_t>(0, w.decodeDrops - book.lastReportedDecodeDrops)) +
                       "/+" +
                       std::to_string(std::max<std::int64_t>(0, w.encodeDrops - book.lastReportedEncodeDrops)) +
                       " since the last line",
                   Log::Level::warning);
    }
    book.lastReportedDecodeDrops = w.decodeDrops;
    book.lastReportedEncodeDrops = w.encodeDrops;
    if (tcpErrors >= 1)
        Log::write(Log::video, "⚠️ STATS │   TCP errors: " + std::to_string(tcpErrors), Log::Level::warning);
    return line;
}

}  // namespace video
