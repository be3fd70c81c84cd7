#pragma once
// Holds the recent video frames and audio buffers of every camera source that can go on air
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

#include "audio/engine/pcm_buffer.h"

namespace platform::surface {
class Surface;
}

class BroadcastDelayBuffer {
public:
    static constexpr int safetyFloorMs = 700;
    static constexpr int safetyHeadroomMs = 200;
    static constexpr int delayModeFloorMs = 2500;
    static constexpr int assumedNetworkLatencyMs = 100;
    static constexpr std::uint32_t audioQueueCapFrames = 192000;  // 4 s at 48 kHz, per source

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

    using AudioBuffer = std::shared_ptr<const audio::PCMBuffer>;
    void ingestAudio(const std::string& sourceID, AudioBuffer pcm, double captureTime);
    // Every due buffer, in queue order, each once.
    std::vector<AudioBuffer> pullAudio(const std::string& sourceID, double upTo);
    std::uint32_t audioFrameCount(const std::string& sourceID);
    void resetAudio(const std::string& sourceID);
    std::optional<double> lastReleasedAudioCaptureTime(const std::string& sourceID);
    std::int64_t audioDrops();
    // A source about to reconnect: in delay mode its queues are kept and the
    // repeats of the new connection are refused up to where the old one
    // ended (true); otherwise the source empties its queues itself (false).
    bool keepQueuesAcrossReconnect(const std::string& sourceID);
    std::int64_t reconnectKeeps();
    std::int64_t reconnectRepeatsDropped();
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
    struct AudioQueue {
        std::vector<std::pair<AudioBuffer, double>> buffers;  // with capture times, arrival order
        std::uint32_t totalFrames = 0;
    };
    std::map<std::string, AudioQueue> audioBySource_;
    std::map<std::string, double> lastReleasedAudioCaptureTime_;
    std::map<std::string, double> videoContinueAfter_;
    std::map<std::string, double> audioContinueAfter_;
    std::int64_t audioDrops_ = 0;
    std::int64_t reconnectKeeps_ = 0;
    std::int64_t reconnectRepeatsDropped_ = 0;
    std::int64_t videoDrops_ = 0;
    std::int64_t clampDropsSinceLog_ = 0;
    double nextClampLogAt_ = 0;
};
