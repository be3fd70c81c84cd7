#pragma once
// The upload backlog of one program track: how many bytes wait for the
// backend's FFmpeg, and whether video is being dropped until the backlog
// drains and a keyframe comes.
#include <cstdint>

namespace video {

struct StreamUploadBacklog {
    std::int64_t pendingBytes = 0;
    bool dropping = false;
    std::int64_t episodes = 0;
    std::int64_t droppedUnits = 0;
    std::int64_t droppedBytes = 0;
    std::int64_t peakPendingBytes = 0;
    bool keyframeRequested = false;

    struct Decision {
        bool send = true;
        bool requestKeyframe = false;  // only with send false
    };

    // The pending-byte limit: 4 s of data at the ceiling, at least 1 MB.
    static std::int64_t limitBytes(std::int64_t ceilingBps);

    // Decides one video unit of `bytes` estimated wire bytes and updates the
    // counters (the caller adds the bytes it really sends to pendingBytes).
    Decision decideVideo(std::int64_t bytes, bool isKeyframe, std::int64_t ceilingBps);
};

}  // namespace video
