#pragma once
// Holds the recent video frames of every camera source that can go on air
// and releases them to the program a fixed depth behind their capture, so
// phones with different network latencies, USB scene cameras and the local
// capture reach the program in step. The depth is the largest reported
// source latency plus 200 ms, never below 700 ms (2500 ms in delay mode).
// Any thread: one recursive lock guards everything.
//
// Times are seconds on one clock shared by every caller.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::surface {
class Surface;
}

class BroadcastDelayBuffer {
public:
    static constexpr int safetyFloorMs = 700;
    static constexpr int safetyHeadroomMs = 200;
    static constexpr int delayModeFloorMs = 2500;
    static constexpr int assumedNetworkLatencyMs = 100;

    struct VideoFrame {
        std::shared_ptr<platform::surface::Surface> pixelBuffer;
        double captureTime = 0;
    };
    struct Diagnostic {
        int queueDepth = 0;
        std::optional<double> oldestCaptureAge;
        std::optional<double> newestCaptureAge;
        int targetDelayMs = 0;
        double releaseDeadlineAge = 0;
        std::optional<int> sourceLatencyMs;
    };

    static BroadcastDelayBuffer& shared();
    BroadcastDelayBuffer() = default;

    void ingestVideo(const std::string& sourceID, std::shared_ptr<platform::surface::Surface> pixelBuffer,
                     double captureTime, double now);
    // The newest due frame (older due frames are discarded), or nothing.
    std::optional<VideoFrame> pullLatestVideo(const std::string& sourceID, double now);
    // The newest queued frame, not delayed.
    std::optional<VideoFrame> peekLatestVideo(const std::string& sourceID);
    int videoFrameCount(const std::string& sourceID);
    std::pair<std::uint64_t, std::uint64_t> videoFrameCounters(const std::string& sourceID);
    void resetVideo(const std::string& sourceID);
    void reportSourceLatency(const std::string& sourceID, int oneWayMs);
    void removeSource(const std::string& sourceID);
    Diagnostic diagnosticSnapshot(const std::string& sourceID, double now);
    int targetDelayMs();
    std::int64_t videoDrops();

    void setDelayModeDepth(bool on, const std::string& reason);
    bool delayModeDepthOn();
    // 1.8 s while delay mode is on, else 0: how long graphics and automatic
    // cuts are held behind live. Any thread.
    static double delayModeExtraSeconds() { return delayModeOnFlag().load() ? 1.8 : 0.0; }
    // Sets the process-wide hold directly (the game feed's tests).
    static void setDelayMode(bool on) { delayModeOnFlag().store(on); }

private:
    static std::atomic<bool>& delayModeOnFlag() {
        static std::atomic<bool> on{false};
        return on;
    }
    void recomputeTarget();  // lock_ held
    std::size_t videoCap() const { return delayMode_ ? 120 : 60; }

    std::recursive_mutex lock_;  // guards every field below
    bool delayMode_ = false;
    int targetDelayMs_ = safetyFloorMs;
    std::map<std::string, std::vector<VideoFrame>> videoBySource_;
    std::map<std::string, std::uint64_t> videoIngestedCount_;
    std::map<std::string, std::uint64_t> videoReleasedCount_;
    std::map<std::string, int> latencyBySource_;
    std::int64_t videoDrops_ = 0;
    std::int64_t clampDropsSinceLog_ = 0;
    double nextClampLogAt_ = 0;
};
