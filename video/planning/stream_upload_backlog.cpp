#include "video/planning/stream_upload_backlog.h"

#include <algorithm>

namespace video {

std::int64_t StreamUploadBacklog::limitBytes(std::int64_t ceilingBps) {
    return std::max<std::int64_t>(ceilingBps / 8 * 4, 1'000'000);
}

StreamUploadBacklog::Decision StreamUploadBacklog::decideVideo(std::int64_t bytes, bool isKeyframe,
                                                               std::int64_t ceilingBps) {
    const std::int64_t limit = limitBytes(ceilingBps);
    if (!dropping) {
        if (pendingBytes + bytes <= limit) return {};
        dropping = true;
        episodes += 1;
        keyframeRequested = false;
        droppedUnits += 1;
        droppedBytes += bytes;
        return {false, false};
    }
    const bool drained = pendingBytes <= limit / 2;
    if (isKeyframe && drained) {
        dropping = false;
        return {};
    }
    droppedUnits += 1;
    droppedBytes += bytes;
    if (drained && !keyframeRequested) {
        keyframeRequested = true;
        return {false, true};
    }
    return {false, false};
}

}  // namespace video
