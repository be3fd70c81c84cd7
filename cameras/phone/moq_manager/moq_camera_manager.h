#pragma once
// The process-wide phone camera manager. Its cameras come with the relay;
// for now it carries the program publisher's side that the program encoder
// talks to: whether the booth wants program video, and the hand-off of
// encoded program frames.
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"

class MoQCameraManager {
public:
    static MoQCameraManager& shared();

    // True while the relay program publisher for the booth is active.
    std::atomic<bool> programAudioActiveHint{false};

    // Publishes one program video frame (length-prefixed H.264, the codec
    // configuration record on keyframes, time in microseconds) on the relay
    // program publisher's video track, asynchronously on the program audio
    // queue. Without a program publisher the frame is dropped.
    void publishProgramVideo(std::vector<std::uint8_t> payload,
                             std::optional<std::vector<std::uint8_t>> configurationRecord,
                             std::uint64_t timestampMicros);

    std::uint64_t programVideoFramesOffered() const { return programVideoFramesOffered_.load(); }

private:
    MoQCameraManager();
    platform::dispatch::DispatchQueue programAudioQueue_;
    std::atomic<std::uint64_t> programVideoFramesOffered_{0};
};
