#pragma once
// The program compositor's controls that the backend drives: a keyframe on
// request, and whether the backend wants the 1080p copy and the HEVC track
// (with their bitrates). The encoders read these when they start.
#include <cstdint>
#include <mutex>
#include <optional>

class VideoCompositor {
public:
    static VideoCompositor& shared();

    // Makes the next encoded frame a keyframe when an encoder runs.
    void requestKeyframe();
    void setHDCopy(bool wanted, std::int64_t kbps);
    void setHEVCTrack(bool wanted, std::int64_t kbps);

    // Whether an encoder runs (set by the encoder when it starts and stops).
    void setEncoderRunning(bool running);

    struct Wants {
        bool hdCopy = false;
        std::optional<std::int64_t> hdBitsPerSecond;
        bool hevcTrack = false;
        std::optional<std::int64_t> hevcBitsPerSecond;
        bool forceKeyframeNext = false;
    };
    Wants wants() const;

private:
    mutable std::mutex lock_;  // guards every field below
    Wants wants_;
    bool encoderRunning_ = false;
};
