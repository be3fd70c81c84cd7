// The audio half of the stream delay buffer: per-source queues of PCM
// buffers, capped in sample frames, released whole once due; and the
// reconnect markers that keep a reconnected phone's repeats out of both
// queues in delay mode.
#include "video/compositor/broadcast_delay_buffer.h"

namespace {

constexpr double kDefaultSampleRate = 48000;
constexpr double kAudioMarkerSlack = 0.005;  // seconds

std::uint32_t frameLength(const BroadcastDelayBuffer::AudioBuffer& buffer) {
    return buffer ? static_cast<std::uint32_t>(buffer->frameLength()) : 0;
}

}  // namespace

void BroadcastDelayBuffer::ingestAudio(const std::string& sourceID, AudioBuffer pcm, double captureTime) {
    if (!pcm) return;
    std::lock_guard guard(lock_);
    if (auto marker = audioContinueAfter_.find(sourceID); marker != audioContinueAfter_.end()) {
        if (marker->second > captureTime) {
            reconnectRepeatsDropped_ += 1;
            return;
        }
        audioContinueAfter_.erase(marker);
    }
    auto& queue = audioBySource_[sourceID];
    queue.totalFrames += frameLength(pcm);  // wraps like the unsigned sum it is
    queue.buffers.emplace_back(std::move(pcm), captureTime);
    std::size_t dropped = 0;
    while (queue.totalFrames > audioQueueCapFrames && dropped < queue.buffers.size()) {
        queue.totalFrames -= frameLength(queue.buffers[dropped].first);
        ++dropped;
    }
    if (dropped) {
        queue.buffers.erase(queue.buffers.begin(), queue.buffers.begin() + static_cast<std::ptrdiff_t>(dropped));
        audioDrops_ += static_cast<std::int64_t>(dropped);
    }
}

std::vector<BroadcastDelayBuffer::AudioBuffer> BroadcastDelayBuffer::pullAudio(const std::string& sourceID, double upTo) {
    std::lock_guard guard(lock_);
    std::vector<AudioBuffer> released;
    auto it = audioBySource_.find(sourceID);
    if (it == audioBySource_.end()) return released;
    auto& queue = it->second;
    const double deadline = upTo - targetDelayMs_ / 1000.0;
    std::size_t due = 0;
    while (due < queue.buffers.size() && queue.buffers[due].second <= deadline) ++due;
    if (due == 0) return released;
    released.reserve(due);
    for (std::size_t i = 0; i < due; ++i) {
        queue.totalFrames -= frameLength(queue.buffers[i].first);
        released.push_back(queue.buffers[i].first);
    }
    lastReleasedAudioCaptureTime_[sourceID] = queue.buffers[due - 1].second;
    queue.buffers.erase(queue.buffers.begin(), queue.buffers.begin() + static_cast<std::ptrdiff_t>(due));
    return released;
}

std::uint32_t BroadcastDelayBuffer::audioFrameCount(const std::string& sourceID) {
    std::lock_guard guard(lock_);
    auto it = audioBySource_.find(sourceID);
    return it == audioBySource_.end() ? 0 : it->second.totalFrames;
}

void BroadcastDelayBuffer::resetAudio(const std::string& sourceID) {
    std::lock_guard guard(lock_);
    if (auto it = audioBySource_.find(sourceID); it != audioBySource_.end()) it->second = AudioQueue{};
}

std::optional<double> BroadcastDelayBuffer::lastReleasedAudioCaptureTime(const std::string& sourceID) {
    std::lock_guard guard(lock_);
    auto it = lastReleasedAudioCaptureTime_.find(sourceID);
    if (it == lastReleasedAudioCaptureTime_.end()) return std::nullopt;
    return it->second;
}

std::int64_t BroadcastDelayBuffer::audioDrops() {
    std::lock_guard guard(lock_);
    return audioDrops_;
}

bool BroadcastDelayBuffer::keepQueuesAcrossReconnect(const std::string& sourceID) {
    std::lock_guard guard(lock_);
    if (!delayMode_) return false;
    if (auto it = videoBySource_.find(sourceID); it != videoBySource_.end() && !it->second.empty())
        videoContinueAfter_[sourceID] = it->second.back().captureTime;
    if (auto it = audioBySource_.find(sourceID); it != audioBySource_.end() && !it->second.buffers.empty()) {
        const auto& [newest, capture] = it->second.buffers.back();
        const double rate = newest->sampleRate > 0 ? newest->sampleRate : kDefaultSampleRate;
        audioContinueAfter_[sourceID] = capture + double(newest->frameLength()) / rate - kAudioMarkerSlack;
    }
    reconnectKeeps_ += 1;
    return true;
}

std::int64_t BroadcastDelayBuffer::reconnectKeeps() {
    std::lock_guard guard(lock_);
    return reconnectKeeps_;
}

std::int64_t BroadcastDelayBuffer::reconnectRepeatsDropped() {
    std::lock_guard guard(lock_);
    return reconnectRepeatsDropped_;
}
