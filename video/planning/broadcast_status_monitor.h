#pragma once
// The engine's broadcast and recording state as the application follows it.
// Published on the main thread; either flag true counts as live.
#include "platform/observe/published.h"

namespace video {

class BroadcastStatusMonitor {
public:
    static BroadcastStatusMonitor& shared();

    platform::observe::Published<bool> isStreaming{false};
    platform::observe::Published<bool> isRecording{false};

    bool isLive() const { return isStreaming.get() || isRecording.get(); }
};

}  // namespace video
