#include "video/compositor/broadcast_delay_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/services/log.h"

namespace {

bool delayModeAllowed() {
    static const bool allowed = [] {
        const char* value = std::getenv("FC_DELAY_MODE_DEPTH_OFF");
        return !(value && std::strcmp(value, "1") == 0);
    }();
    return allowed;
}

std::string shortKey(const std::string& key) { return key.substr(0, 22); }

}  // namespace

BroadcastDelayBuffer& BroadcastDelayBuffer::shared() {
    static BroadcastDelayBuffer buffer;
    return buffer;
}

void BroadcastDelayBuffer::recomputeTarget() {
    int largest = 0;
    for (const auto& [key, ms] : latencyBySource_) largest = std::max(largest, ms);
    targetDelayMs_ = std::max(largest + safetyHeadroomMs, delayMode_ ? delayModeFloorMs : safetyFloorMs);
}

void BroadcastDelayBuffer::ingestVideo(const std::string& sourceID, std::shared_ptr<platform::surface::Surface> pixelBuffer,
                                       double captureTime, double now) {
    if (!pixelBuffer) return;
    std::lock_guard guard(lock_);
    // A reconnected phone repeats what it sent before the break.
    if (auto marker = videoContinueAfter_.find(sourceID); marker != videoContinueAfter_.end()) {
        if (marker->second >= captureTime) {
            reconnectRepeatsDropped_ += 1;
            return;
        }
        videoContinueAfter_.erase(marker);
    }
    videoIngestedCount_[sourceID] += 1;
    auto& queue = videoBySource_[sourceID];
    VideoFrame frame{std::move(pixelBuffer), captureTime};
    if (queue.empty() || captureTime >= queue.back().captureTime) {
        queue.push_back(std::move(frame));
    } else {
        auto at = std::upper_bound(queue.begin(), queue.end(), captureTime,
                                   [](double t, const VideoFrame& f) { return t < f.captureTime; });
        queue.insert(at, std::move(frame));
    }
    while (queue.size() > videoCap()) {
        queue.erase(queue.begin());
        videoDrops_ += 1;
    }
    // Latency clamp: keep only the newest due frame.
    const double deadline = now - targetDelayMs_ / 1000.0;
    std::size_t due = 0;
    while (due < queue.size() && queue[due].captureTime <= deadline) ++due;
    if (due >= 2) {
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(due - 1));
        videoDrops_ += static_cast<std::int64_t>(due - 1);
        clampDropsSinceLog_ += static_cast<std::int64_t>(due - 1);
        if (now >= nextClampLogAt_) {
            Log::write(Log::video,
                       "[DIAG/delay-buffer] src=" + shortKey(sourceID) + " latency clamp dropped " +
                           std::to_string(clampDropsSinceLog_) + " frame(s) past the " +
                           std::to_string(targetDelayMs_) + "ms window (consumer under-pulling)",
                       Log::Level::info);
            clampDropsSinceLog_ = 0;
            nextClampLogAt_ = now + 5;
        }
    }
}

std::optional<BroadcastDelayBuffer::VideoFrame> BroadcastDelayBuffer::pullLatestVideo(const std::string& sourceID,
                                                                                     double now) {
    std::lock_guard guard(lock_);
    auto it = videoBySource_.find(sourceID);
    if (it == videoBySource_.end() || it->second.empty()) return std::nullopt;
    auto& queue = it->second;
    const double deadline = now - targetDelayMs_ / 1000.0;
    std::size_t due = 0;
    while (due < queue.size() && queue[due].captureTime <= deadline) ++due;
    if (due == 0) return std::nullopt;
    VideoFrame newest = std::move(queue[due - 1]);
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(due));
    videoReleasedCount_[sourceID] += 1;
    return newest;
}

std::optional<BroadcastDelayBuffer::VideoFrame> BroadcastDelayBuffer::peekLatestVideo(const std::string& sourceID) {
    std::lock_guard guard(lock_);
    auto it = videoBySource_.find(sourceID);
    if (it == videoBySource_.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

int BroadcastDelayBuffer::videoFrameCount(const std::string& sourceID) {
    std::lock_guard guard(lock_);
    auto it = videoBySource_.find(sourceID);
    return it == videoBySource_.end() ? 0 : static_cast<int>(it->second.size());
}

std::pair<std::uint64_t, std::uint64_t> BroadcastDelayBuffer::videoFrameCounters(const std::string& sourceID) {
    std::lock_guard guard(lock_);
    auto in = videoIngestedCount_.find(sourceID);
    auto out = videoReleasedCount_.find(sourceID);
    return {in == videoIngestedCount_.end() ? 0 : in->second, out == videoReleasedCount_.end() ? 0 : out->second};
}

void BroadcastDelayBuffer::resetVideo(const std::string& sourceID) {
    std::lock_guard guard(lock_);
    auto it = videoBySource_.find(sourceID);
    if (it != videoBySource_.end()) it->second.clear();
}

void BroadcastDelayBuffer::reportSourceLatency(const std::string& sourceID, int oneWayMs) {
    std::lock_guard guard(lock_);
    oneWayMs = std::max(0, oneWayMs);
    auto it = latencyBySource_.find(sourceID);
    if (it != latencyBySource_.end() && it->second == oneWayMs) return;
    latencyBySource_[sourceID] = oneWayMs;
    recomputeTarget();
}

void BroadcastDelayBuffer::removeSource(const std::string& sourceID) {
    std::lock_guard guard(lock_);
    videoBySource_.erase(sourceID);
    videoIngestedCount_.erase(sourceID);
    videoReleasedCount_.erase(sourceID);
    audioBySource_.erase(sourceID);
    if (latencyBySource_.erase(sourceID) > 0) recomputeTarget();
}

BroadcastDelayBuffer::Diagnostic BroadcastDelayBuffer::diagnosticSnapshot(const std::string& sourceID, double now) {
    std::lock_guard guard(lock_);
    Diagnostic d;
    d.targetDelayMs = targetDelayMs_;
    d.releaseDeadlineAge = targetDelayMs_ / 1000.0;
    if (auto it = videoBySource_.find(sourceID); it != videoBySource_.end() && !it->second.empty()) {
        d.queueDepth = static_cast<int>(it->second.size());
        d.oldestCaptureAge = now - it->second.front().captureTime;
        d.newestCaptureAge = now - it->second.back().captureTime;
    }
    if (auto it = latencyBySource_.find(sourceID); it != latencyBySource_.end()) d.sourceLatencyMs = it->second;
    return d;
}

int BroadcastDelayBuffer::targetDelayMs() {
    std::lock_guard guard(lock_);
    return targetDelayMs_;
}

std::int64_t BroadcastDelayBuffer::videoDrops() {
    std::lock_guard guard(lock_);
    return videoDrops_;
}

void BroadcastDelayBuffer::setDelayModeDepth(bool on, const std::string& reason) {
    std::lock_guard guard(lock_);
    const bool next = on ? delayModeAllowed() : false;
    if (next == delayMode_) return;
    delayMode_ = next;
    delayModeOnFlag().store(next);
    recomputeTarget();
    Log::write(Log::video,
               std::string("[delay-mode] camera depth ") + (next ? "ON" : "OFF") + " (" + reason + "): picture " +
                   std::to_string(targetDelayMs_) + " ms behind the room, graphics and automatic cuts held " +
                   (next ? "1800" : "0") + " ms",
               Log::Level::info);
}

bool BroadcastDelayBuffer::delayModeDepthOn() {
    std::lock_guard guard(lock_);
    return delayMode_;
}
